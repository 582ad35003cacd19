// The end of the caught sequence, on a dummy figure: the kick's effect, the camera on the kicked
// figure, and the lost level reported to the gameplay controller.
#pragma once

#include "engine/anim/AnimationController.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class DummyPlayer : public engine::Component {
 public:
  static constexpr const char* kTypeName = "DummyPlayer";
  static void describe(engine::TypeBuilder<DummyPlayer>& t);

  // Called by the scene's caught sequence at its kick moment (an animation event, a timeline
  // signal); nothing in the game's code calls it.
  void KickAction();

 private:
  engine::Ref<engine::AnimationController> anim;
  engine::Ref<engine::ParticleEffect> boom;
};

}  // namespace game
