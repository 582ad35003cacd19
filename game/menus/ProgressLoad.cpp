// The load handle is polled once per frame; the routine ends with its owner, and ends as soon as
// the load is done, so the text never reaches 100%.
#include "game/menus/ProgressLoad.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"

namespace game {

void showLoadProgress(engine::Text& text, engine::Image* bar, float progress) {
  const auto percent = static_cast<int>(progress * 100.0f);
  text.text = std::to_string(percent);
  text.text += '%';
  if (bar) bar->setFillAmount(progress);
}

engine::Routine progressLoad(engine::Component& owner, engine::Ref<engine::SceneObject> panel,
                             engine::Ref<engine::Text> text, engine::Ref<engine::Image> bar,
                             std::string scene) {
  if (panel) panel->setActive(true);
  engine::SceneManager* scenes = engine::SceneManager::find(owner.engine());
  if (!scenes) {
    owner.engine().log().error("scene load: no scene manager; \"" + scene + "\" cannot load");
    co_return;
  }
  const std::shared_ptr<engine::AsyncLoad> load = scenes->loadSceneAsync(scene);
  while (!load->isDone()) {
    if (text) showLoadProgress(*text, bar.get(), load->progress());
    co_await engine::NextFrame{};
  }
}

}  // namespace game
