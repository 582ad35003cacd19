// In-memory progress values; also formats them for dumps.
#include "engine/store/MemoryStore.h"

#include <array>
#include <charconv>
#include <cmath>

namespace engine {
namespace {

std::string printFloat(float value) {
  if (std::isnan(value)) return "nan";
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), result.ptr);
  // Shortest round-trip form, but "1" would read like an int in a dump.
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::int32_t MemoryStore::getInt(std::string_view key, std::int32_t fallback) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const auto* value = std::get_if<std::int32_t>(&it->second);
  return value != nullptr ? *value : fallback;
}

void MemoryStore::setInt(std::string_view key, std::int32_t value) {
  set(key, value);
}

float MemoryStore::getFloat(std::string_view key, float fallback) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const auto* value = std::get_if<float>(&it->second);
  return value != nullptr ? *value : fallback;
}

void MemoryStore::setFloat(std::string_view key, float value) {
  set(key, value);
}

void MemoryStore::commit(const ProgressBatch& batch) {
  // One lock for the whole batch, so a reader on another thread never sees half of it.
  std::lock_guard lock(mutex_);
  for (const auto& write : batch.writes()) setLocked(write.key, write.value);
}

bool MemoryStore::hasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

std::vector<std::pair<std::string, std::string>> MemoryStore::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, std::string>> result;
  result.reserve(values_.size());
  for (const auto& [key, value] : values_) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
      result.emplace_back(key, std::to_string(*i));
    } else {
      result.emplace_back(key, printFloat(std::get<float>(value)));
    }
  }
  return result;
}

void MemoryStore::set(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  setLocked(key, value);
}

void MemoryStore::setLocked(std::string_view key, Value value) {
  // Overwriting an existing key must not allocate: the game may write the same key often.
  const auto it = values_.lower_bound(key);
  if (it != values_.end() && it->first == key) {
    it->second = value;
  } else {
    values_.emplace_hint(it, std::string(key), value);
  }
}

}  // namespace engine
