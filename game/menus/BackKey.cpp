// The back key of a menu screen or dialog.
#include "game/menus/BackKey.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace game {

void BackKey::start() {
  input_ = engine::Input::find(engine());
}

void BackKey::update() {
  if (!ready_ || blocked_) return;
  if (input_ && input_->getKeyDown(engine::Key::Escape)) onBack.invoke();
}

void BackKey::afterUpdate() {
  ready_ = true;
  blocked_ = false;
  for (const auto& blocker : blockers)
    if (blocker && blocker->activeInHierarchy()) blocked_ = true;
}

}  // namespace game
