// Slider values to the camera, every frame.
#include "game/camera/ExampleScript.h"

#include "engine/core/SceneObject.h"
#include "game/camera/TopDownCamera.h"

namespace game {

void ExampleScript::describe(engine::TypeBuilder<ExampleScript>& t) {
  t.field("heightSlider", &ExampleScript::heightSlider).field("depthSlider", &ExampleScript::depthSlider);
}

void ExampleScript::start() {
  cam = object().getComponent<TopDownCamera>();
}

// The values are written every frame, so a bound slider overrules whatever else sets height or
// depth, while an unset slider leaves its field alone. Without a TopDownCamera on this object,
// nothing happens.
void ExampleScript::update() {
  TopDownCamera* camera = cam.get();
  if (!camera) return;
  if (const engine::Slider* s = heightSlider.get()) camera->height = s->value();
  if (const engine::Slider* s = depthSlider.get()) camera->depth = s->value();
}

}  // namespace game
