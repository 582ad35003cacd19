// Keeps an interface panel inside the screen's safe area: every frame the panel's anchors are set
// to the safe area as fractions of the screen, so notches and rounded corners cover no control.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

namespace game {

class SafeAera : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SafeAera";
  static void describe(engine::TypeBuilder<SafeAera>& t);

  // Recomputed every frame; a scene has no reason to set them.
  engine::Ref<engine::RectTransform> rectTransform;
  engine::ScreenRect safeArea;
  engine::Vec2 minAnchor{0.0f, 0.0f};
  engine::Vec2 maxAnchor{1.0f, 1.0f};

  // One fit of the panel to the safe area; the offsets from the anchors are left as they are.
  void _SafeAera();
  void update() override { _SafeAera(); }
};

}  // namespace game
