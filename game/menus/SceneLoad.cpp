// An immediate switch: the main menu replaces this scene at the end of the frame.
#include "game/menus/SceneLoad.h"

#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"

namespace game {

void SceneLoad::LoadScene() {
  if (engine::SceneManager* scenes = engine::SceneManager::find(engine())) scenes->loadScene(1);
}

}  // namespace game
