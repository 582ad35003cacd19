// Real time, so a paused level's loading panel (time scale 0.01) still shows in time.
#include "game/menus/DelayedReveal.h"

#include "engine/core/Engine.h"

namespace game {

void DelayedReveal::onEnable() {
  shownFor_ = 0.0f;
  if (content) content->setActive(delay <= 0.0f);
}

void DelayedReveal::update() {
  if (!content || content->activeSelf()) return;
  shownFor_ += engine().time().unscaledDeltaTime();
  if (shownFor_ >= delay) content->setActive(true);
}

}  // namespace game
