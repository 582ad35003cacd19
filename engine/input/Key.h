// Keys the game and its tools know, with their names in scripted input files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class Key : std::uint8_t {
  Escape,
  P,
  W,
  A,
  S,
  D,
  Up,
  Down,
  Left,
  Right,
  Space,
  Return,
  Tab,
  Backspace,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  F1,
  F2,
  F12,
  Count
};

std::string_view keyName(Key key);
// "Escape", "P", "Up", "1", ... (case-sensitive); nothing for an unknown name.
std::optional<Key> keyFromName(std::string_view name);

}  // namespace engine
