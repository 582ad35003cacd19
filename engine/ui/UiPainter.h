// What the interface asks of whoever draws it: anti-aliased shapes and text in screen pixels
// (origin bottom left). The renderer implements it with GL; the interface code stays free of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextAlignment.h"

namespace engine {

enum class UiShape : std::uint8_t {
  Rect,
  RoundedRect,   // `radius` rounds the corners
  Ellipse,       // fills the rectangle
  Ring,          // an ellipse outline `radius` pixels thick
  Triangle,      // pointing up, corners on the rectangle's bottom edge and top middle
  CornerOutside  // what lies outside a quarter circle of `radius` at the rectangle's bottom left
};

// One shape. It is drawn in its own rectangle, turned by `rotation` about the centre; the fill
// cut is measured in `fillRect` (the whole image the shape belongs to), so a radial fill sweeps
// across every part of an icon together.
struct UiShapeDraw {
  UiShape shape = UiShape::Rect;
  UiRect rect;
  float rotation = 0.0f;  // radians, counter-clockwise
  float radius = 0.0f;    // pixels
  Color color{1.0f};
  ImageFillMethod fillMethod = ImageFillMethod::Horizontal;
  float fillAmount = 1.0f;
  UiRect fillRect;
  // Optional clip: nothing outside it is drawn (empty: no clip).
  UiRect clip;
};

struct UiTextDraw {
  std::string_view text;
  UiRect rect;
  float size = 14.0f;  // pixel height of the font
  Color color{1.0f};
  TextAlignment alignment = TextAlignment::Center;
  bool bold = false;
  bool wrap = true;  // break lines at spaces to stay inside the rectangle's width
};

class UiPainter {
 public:
  virtual ~UiPainter() = default;
  virtual void shape(const UiShapeDraw& draw) = 0;
  virtual void text(const UiTextDraw& draw) = 0;
  // Width and height in pixels that `text` takes at `size` on one line.
  virtual Vec2 measure(std::string_view text, float size, bool bold) = 0;
};

}  // namespace engine
