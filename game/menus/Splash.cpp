// The wait counts scaled time; the game starts at time scale 1, so it is three real seconds.
#include "game/menus/Splash.h"

#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"
#include "game/gameplay/LevelTable.h"

namespace game {

namespace {
constexpr double kSplashSeconds = 3.0;
}  // namespace

void Splash::describe(engine::TypeBuilder<Splash>& t) {
  t.field("SplashImage", &Splash::SplashImage)
      .field("splashSprite", &Splash::splashSprite)
      .op("Loads", &Splash::Loads);
}

void Splash::start() {
  if (SplashImage) SplashImage->sprite = splashSprite;
}

void Splash::Loads() {
  startRoutine(handOver());
}

engine::Routine Splash::handOver() {
  co_await engine::WaitSeconds{kSplashSeconds};
  if (engine::SceneManager* scenes = engine::SceneManager::find(engine()))
    scenes->loadScene(LevelTable::mainMenuIndexOf(engine()));
}

}  // namespace game
