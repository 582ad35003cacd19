// Level start and the level's two outcome reports.
#include "game/gameplay/LevelModel_Handler.h"

#include "engine/core/Engine.h"
#include "game/gameplay/GameplayScript_Handler.h"
#include "game/gameplay/SoundManager.h"

namespace game {

// The quoted strings are the names the type is registered under, separate from the C++
// identifiers, so renaming a member leaves its registered name as it was until the string changes
// too.
void LevelModel_Handler::describe(engine::TypeBuilder<LevelModel_Handler>& t) {
  t.field("primaryObjective", &LevelModel_Handler::primaryObjective)
      .field("secondaryObjectives", &LevelModel_Handler::secondaryObjectives)
      .field("isTimeOn", &LevelModel_Handler::isTimeOn)
      .field("timeAloted", &LevelModel_Handler::timeAloted)
      .field("timerScript", &LevelModel_Handler::timerScript)
      .field("player", &LevelModel_Handler::player)
      .field("dummyPlayer", &LevelModel_Handler::dummyPlayer)
      .field("enemies", &LevelModel_Handler::enemies)
      .field("dummyEnemy", &LevelModel_Handler::dummyEnemy)
      .field("winEffect", &LevelModel_Handler::winEffect)
      .op("levelComplete", &LevelModel_Handler::levelComplete)
      .op("levelFailed", &LevelModel_Handler::levelFailed);
}

// Hands the level's time to its timer and switches timer and time bar on or off together by
// isTimeOn. A missing timer ends the setup here, leaving the time bar as it was.
void LevelModel_Handler::start() {
  TimerScript* timer = timerScript.get();
  if (!timer) {
    engine().log().error("LevelModel_Handler on '" + object().path() +
                         "': timerScript is not set; every level model needs a timer, timed or not");
    return;
  }
  GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get();
  // Set before showTimeLeft() below, so that the bar's first display is based on this level's
  // time.
  timer->time = timeAloted;
  timer->timerText = gsh ? gsh->timerText : engine::Ref<engine::Text>();
  timer->object().setActive(isTimeOn);
  timer->stopSpinner = !isTimeOn;
  timer->stopTimer = !isTimeOn;
  if (gsh && gsh->timeBar) gsh->timeBar->setActive(isTimeOn);
  // The briefing holds the countdown; meanwhile the bar shows the whole time the level gives.
  if (isTimeOn) timer->showTimeLeft();
}

// Plays the win effect and sound, then reports the win. The checks come before the report, because
// the report itself may decide the outcome.
void LevelModel_Handler::levelComplete() {
  GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get();
  // Only the win that decides the level gets its moment; a seen player has none coming.
  if (gsh && !gsh->outcomeDecided() && !gsh->wasPlayerSeen()) {
    if (engine::ParticleEffect* effect = winEffect.get()) {
      // Places the effect one unit above the player: (2, 0, 5) gives (2, 1, 5). With no player
      // set, it plays wherever it already stands.
      if (const engine::SceneObject* p = player.get())
        effect->object().transform().setPosition(p->transform().position() + engine::Vec3(0.0f, 1.0f, 0.0f));
      effect->object().setActive(true);
      effect->play();
    }
    if (SoundManager::_SoundManager) SoundManager::_SoundManager->playLevelCompleteSound();
  }
  // Sent even when the effect was skipped; the controller decides whether the report counts.
  if (gsh) gsh->levelFail_CompleteStatusEvent(true);
}

void LevelModel_Handler::levelFailed() {
  if (GameplayScript_Handler::gsh) GameplayScript_Handler::gsh->levelFail_CompleteStatusEvent(false);
}

}  // namespace game
