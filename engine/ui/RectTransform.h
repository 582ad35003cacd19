// Layout rectangle of an on-screen element: anchors in the parent's rectangle plus pixel offsets.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// An axis-aligned rectangle in pixels, origin at the bottom left.
struct UiRect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectTransform : public Component {
 public:
  static constexpr const char* kTypeName = "RectTransform";
  static void describe(TypeBuilder<RectTransform>& t);

  // Anchors are fractions (0..1) of the parent rectangle; the element's corners sit at the anchor
  // points moved by the offsets. Equal anchors give a fixed-size element.
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 offsetMin{0.0f, 0.0f};
  Vec2 offsetMax{0.0f, 0.0f};
  // The point (fraction of the element's own size) it scales and rotates about.
  Vec2 pivot{0.5f, 0.5f};

  // This element's rectangle inside `parent`.
  UiRect rectIn(const UiRect& parent) const;
};

}  // namespace engine
