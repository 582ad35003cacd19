// The kick of the caught sequence. The failure routine runs on the gameplay controller, so it
// outlives the dummy figures being switched off afterwards.
#include "game/enemy/DummyPlayer.h"

#include "engine/core/SceneObject.h"
#include "game/camera/CameraFollow.h"
#include "game/gameplay/GameplayScript_Handler.h"

namespace game {

void DummyPlayer::describe(engine::TypeBuilder<DummyPlayer>& t) {
  t.field("anim", &DummyPlayer::anim)
      .field("boom", &DummyPlayer::boom)
      .op("KickAction", &DummyPlayer::KickAction);
}

void DummyPlayer::KickAction() {
  engine::AnimationController* controller = anim.get();
  if (controller) controller->setTrigger("kick");
  if (engine::ParticleEffect* effect = boom.get()) effect->play();
  if (GameplayScript_Handler* gameplay = GameplayScript_Handler::gsh.get()) {
    gameplay->setLossCause(LossCause::Caught);
    gameplay->startRoutine(gameplay->levelFail_CompleteStatus(false));
  }
  CameraFollow* camera = CameraFollow::instance.get();
  if (!camera || !controller) return;
  engine::SceneObject& kicked = controller->object();
  camera->player = &kicked;
  camera->object().transform().lookAt(kicked.transform().position());
}

}  // namespace game
