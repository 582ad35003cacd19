// The scene list: each scene's build index, name and file, read from scenes.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct SceneEntry {
  int index = -1;
  std::string name;
  std::filesystem::path file;  // relative to the assets root
};

class SceneList {
 public:
  SceneList() = default;
  // Parses {"scenes": [{"index": 0, "name": "Splash", "file": "scenes/splash.json"}, ...]}.
  // `label` names the list in messages. Throws SceneError on a malformed list, unknown keys,
  // duplicate indices or names.
  static SceneList parse(const std::string& text, const std::string& label);
  // Reads the list file (a regular file, bounded in size). Throws SceneError.
  static SceneList read(const std::filesystem::path& listFile);

  void add(SceneEntry entry) { entries_.push_back(std::move(entry)); }
  const std::vector<SceneEntry>& entries() const { return entries_; }
  const SceneEntry* byIndex(int index) const;
  const SceneEntry* byName(std::string_view name) const;
  // A build index ("2"), a scene name ("Level 3"), in that order.
  const SceneEntry* find(std::string_view key) const;

 private:
  std::vector<SceneEntry> entries_;
};

}  // namespace engine
