// The back key of a menu screen or dialog.
#include "game/menus/BackKey.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace game {

void BackKey::update() {
  if (!ready_ || blocked_) return;
  const engine::Input* input = engine::Input::find(engine());
  if (input && input->getKeyDown(engine::Key::Escape)) onBack.invoke();
}

void BackKey::afterUpdate() {
  ready_ = true;
  blocked_ = false;
  for (const auto& blocker : blockers)
    if (blocker && blocker->activeInHierarchy()) blocked_ = true;
}

}  // namespace game
