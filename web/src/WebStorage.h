// The data folder on IndexedDB. The page mounts it and loads it before the game starts; after
// every frame that wrote to it (progress, the analytics log) it is written back, so closing the
// tab right after a win keeps the win. Where the browser has no storage (private mode, denied)
// the page says so once and the folder stays in memory for the session.
#pragma once

#include <filesystem>

namespace web {

class WebStorage {
 public:
  explicit WebStorage(std::filesystem::path folder);
  // Cheap when nothing changed: the page compares the folder's file times with the last sync.
  void syncIfChanged();

 private:
  std::filesystem::path folder_;
};

}  // namespace web
