// Where a text sits in its rectangle: one of nine anchors.
#pragma once

#include <cstdint>

#include "engine/core/FieldCodec.h"

namespace engine {

enum class TextAlignment : std::uint8_t {
  TopLeft,
  Top,
  TopRight,
  Left,
  Center,
  Right,
  BottomLeft,
  Bottom,
  BottomRight
};

// 0 left, 1 centre, 2 right; 0 top, 1 middle, 2 bottom.
inline int horizontalOf(TextAlignment a) {
  return static_cast<int>(a) % 3;
}
inline int verticalOf(TextAlignment a) {
  return static_cast<int>(a) / 3;
}

// "topLeft", "top", "topRight", "left", "center", "right", "bottomLeft", "bottom", "bottomRight"
// in scene files.
template <>
struct FieldCodec<TextAlignment> {
  static const char* typeName() { return "text alignment"; }
  static void read(const Json& v, TextAlignment& out, LoadContext& ctx);
  static Json write(TextAlignment v);
};

}  // namespace engine
