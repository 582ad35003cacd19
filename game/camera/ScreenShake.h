// Shakes the top-down rig's pivot around the point where the shake began, with a strength that
// falls by a fixed amount every frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class TopDownCamera;

class ScreenShake : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ScreenShake";
  static void describe(engine::TypeBuilder<ScreenShake>& t);

  engine::Vec3 originPosition{0.0f};
  float shakeDecay = 0.1f;      // subtracted from the strength every frame
  float shakeIntensity = 0.0f;  // world units; the shake runs while above 0
  bool screenShake = false;     // start a shake in this frame's step
  engine::Ref<TopDownCamera> cam;

  void start() override;
  void update() override;

  // Starts a shake now, at the camera's intensity, around the pivot's current position.
  void Shake();
};

}  // namespace game
