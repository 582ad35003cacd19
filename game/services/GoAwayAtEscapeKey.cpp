// Release, not press: the panel goes once the finger is off the back button.
#include "game/services/GoAwayAtEscapeKey.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"

namespace game {

void GoAwayAtEscapeKey::start() {
  input_ = engine::Input::find(engine());
}

void GoAwayAtEscapeKey::update() {
  if (input_ && input_->getKeyUp(engine::Key::Escape)) object().setActive(false);
}

}  // namespace game
