// Where a text sits in its rectangle: one of nine anchors.
#pragma once

#include <cstdint>

#include "engine/core/FieldCodec.h"

namespace engine {

enum class TextAlignment : std::uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// 0 left, 1 centre, 2 right; 0 upper, 1 middle, 2 lower.
inline int horizontalOf(TextAlignment a) {
  return static_cast<int>(a) % 3;
}
inline int verticalOf(TextAlignment a) {
  return static_cast<int>(a) / 3;
}

// "upperLeft", "middleCenter", "lowerRight", ... in scene files.
template <>
struct FieldCodec<TextAlignment> {
  static const char* typeName() { return "text alignment"; }
  static void read(const Json& v, TextAlignment& out, LoadContext& ctx);
  static Json write(TextAlignment v);
};

}  // namespace engine
