// The progress store: 32-bit integers and floats under string keys that outlive a run of the app.
// Everything the game remembers between runs goes through this interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class ProgressStore {
 public:
  virtual ~ProgressStore() = default;

  // A key holds either an int or a float. Reading it as the other type, or reading a key that is absent,
  // returns the fallback; writing it as the other type replaces the old value.
  virtual std::int32_t getInt(std::string_view key, std::int32_t fallback) const = 0;
  // Committed at once: once this returns, the value survives the process being killed.
  virtual void setInt(std::string_view key, std::int32_t value) = 0;
  virtual float getFloat(std::string_view key, float fallback) const = 0;
  // The game itself never writes floats; tools and the --pref option do.
  virtual void setFloat(std::string_view key, float value) = 0;
  virtual bool hasKey(std::string_view key) const = 0;
  // Key and printable value, sorted by key (byte order), for dumps and tools. Floats always print with a
  // decimal point or an exponent ("1.0", "0.25", "1e+20", "inf", "nan") so they read apart from ints.
  virtual std::vector<std::pair<std::string, std::string>> entries() const = 0;
};

}  // namespace engine
