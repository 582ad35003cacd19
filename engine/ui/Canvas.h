// The root of an interface: elements under it are laid out in its reference resolution and
// scaled with the screen, so a layout made for one phone fits every other.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas : public Component {
 public:
  static constexpr const char* kTypeName = "Canvas";
  static void describe(TypeBuilder<Canvas>& t) {
    t.field("designSize", &Canvas::designSize)
        .field("widthHeightBlend", &Canvas::widthHeightBlend)
        .field("order", &Canvas::order);
  }

  // The screen size the layout was made for, in canvas units.
  Vec2 designSize{1080.0f, 1920.0f};
  // 0 scales with the width, 1 with the height, between them a blend (in log space). Whatever the
  // blend, the scale never exceeds the one at which the design's height fills the screen's.
  float widthHeightBlend = 0.5f;
  // Canvases draw in ascending order; later ones are on top and are hit first.
  int order = 0;

  // Screen pixels per canvas unit on a screen of this size.
  float scaleFactor(Vec2 screenPixels) const;
  // The canvas's whole area in screen pixels.
  static UiRect screenRect(Vec2 screenPixels) { return {Vec2(0.0f), screenPixels}; }
};

}  // namespace engine
