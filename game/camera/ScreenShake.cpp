// The shake runs in the per-frame step; the rig's late step then pulls the pivot from the shaken
// point towards its goal, while the shake's origin stays where it began.
#include "game/camera/ScreenShake.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "game/camera/CameraParent.h"
#include "game/camera/TopDownCamera.h"

namespace game {

void ScreenShake::describe(engine::TypeBuilder<ScreenShake>& t) {
  using C = ScreenShake;
  t.field("originPosition", &C::originPosition)
      .field("shakeDecay", &C::shakeDecay)
      .field("shakeIntensity", &C::shakeIntensity)
      .field("screenShake", &C::screenShake)
      .field("cam", &C::cam)
      .op("Shake", &C::Shake);
}

void ScreenShake::start() {
  if (const CameraParent* rig = object().getComponent<CameraParent>()) cam = rig->cam;
}

void ScreenShake::update() {
  if (screenShake) {
    Shake();
    screenShake = false;
  }
  if (shakeIntensity > 0.0f) {
    object().transform().setPosition(originPosition +
                                     engine::Random::of(engine()).insideUnitSphere() * shakeIntensity);
    shakeIntensity -= shakeDecay;
  }
}

void ScreenShake::Shake() {
  originPosition = object().transform().position();
  const TopDownCamera* camera = cam.get();
  if (!camera) {
    engine().log().warning("ScreenShake on '" + object().path() +
                           "': no rig camera to take the intensity from");
    return;
  }
  shakeIntensity = camera->intensity;
}

}  // namespace game
