// The back key of a menu screen.
#include "game/menus/BackKey.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace game {

void BackKey::update() {
  const engine::Input* input = engine::Input::find(engine());
  if (!input || !input->getKeyDown(engine::Key::Escape)) return;
  for (const auto& blocker : blockers)
    if (blocker && blocker->activeInHierarchy()) return;
  onBack.invoke();
}

}  // namespace game
