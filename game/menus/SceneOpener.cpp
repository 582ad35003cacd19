// Nothing is shown while the scene loads; it replaces this one when ready.
#include "game/menus/SceneOpener.h"

#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"

namespace game {

void SceneOpener::Open() {
  if (engine::SceneManager* scenes = engine::SceneManager::find(engine())) scenes->loadSceneAsync(sceneName);
}

}  // namespace game
