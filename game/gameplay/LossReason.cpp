// The cause comes from the gameplay controller, which keeps the cause of the report that
// decided the level.
#include "game/gameplay/LossReason.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/gameplay/GameplayScript_Handler.h"

namespace game {

void LossReason::describe(engine::TypeBuilder<LossReason>& t) {
  t.field("caughtText", &LossReason::caughtText).field("timeOutText", &LossReason::timeOutText);
}

void LossReason::onEnable() {
  const GameplayScript_Handler* controller = GameplayScript_Handler::gsh.get();
  engine::Text* text = object().getComponent<engine::Text>();
  if (!controller || !text) return;
  switch (controller->lossCause()) {
    case LossCause::Caught: text->text = caughtText; break;
    case LossCause::TimeOut: text->text = timeOutText; break;
    case LossCause::None: break;
  }
}

}  // namespace game
