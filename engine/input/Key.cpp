// Key names, as scripted input files and logs spell them.
#include "engine/input/Key.h"

#include <array>

namespace engine {

namespace {
// Converts keys to names by indexing one table with the enum value, and names to keys by scanning
// it, so the strings must stay in the order in which Key declares its values.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kNames = {
    "Escape", "P", "W", "A", "S", "D", "Up", "Down", "Left", "Right", "Space", "Return", "Tab", "Backspace",
    "0",      "1", "2", "3", "4", "5", "6",  "7",    "8",    "9",     "F1",    "F2",     "F12"};
}  // namespace

std::string_view keyName(Key key) {
  return kNames[static_cast<std::size_t>(key)];
}

std::optional<Key> keyFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

}  // namespace engine
