// Progress store that lives in memory only: the backend of unit tests, and the cache (and fallback)
// behind the file-backed store.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/store/ProgressStore.h"

namespace engine {

class MemoryStore final : public ProgressStore {
 public:
  MemoryStore() = default;
  MemoryStore(const MemoryStore&) = delete;
  MemoryStore& operator=(const MemoryStore&) = delete;

  std::int32_t getInt(std::string_view key, std::int32_t fallback) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  float getFloat(std::string_view key, float fallback) const override;
  void setFloat(std::string_view key, float value) override;
  void commit(const ProgressBatch& batch) override;
  bool hasKey(std::string_view key) const override;
  std::vector<std::pair<std::string, std::string>> entries() const override;

 private:
  using Value = std::variant<std::int32_t, float>;

  void set(std::string_view key, Value value);
  void setLocked(std::string_view key, Value value);

  // Guarded so a worker thread (analytics) may read while the game thread writes.
  mutable std::mutex mutex_;
  // Transparent comparator: reads look keys up by string_view without allocating.
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
