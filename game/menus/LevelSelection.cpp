// Level selection. Whether a level is locked is read from its marker's own flag, not from the
// store, so the screen stays as it was drawn at start-up.
#include "game/menus/LevelSelection.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"
#include "game/Prefs.h"
#include "game/gameplay/GameplayScript_Handler.h"
#include "game/gameplay/SoundManager.h"
#include "game/gameplay/StoreScriptHandler.h"
#include "game/menus/ProgressLoad.h"
#include "game/services/AdsManager_Vk.h"
#include "game/services/FirebaseAnalyticsGameFunctions.h"

namespace game {

void LevelSelection::describe(engine::TypeBuilder<LevelSelection>& t) {
  using L = LevelSelection;
  t.field("levelsParent", &L::levelsParent)
      .field("Levels", &L::Levels)
      .field("UserCoinsText", &L::UserCoinsText)
      .field("loadingPanel", &L::loadingPanel)
      .field("loading_Text", &L::loading_Text)
      .field("LoadingBar", &L::LoadingBar)
      .op("selectLevel", &L::selectLevel)
      .op("updateCoins", &L::updateCoins)
      .op("PlayButtonClickSound", &L::PlayButtonClickSound)
      .op("BackBtn", &L::BackBtn);
}

void LevelSelection::start() {
  Levels.clear();
  if (levelsParent)
    for (const auto& child : levelsParent->children()) Levels.emplace_back(child.get());
  initLevelSelection();
}

engine::SceneObject* LevelSelection::lockOf(int level) const {
  if (level < 0 || level >= static_cast<int>(Levels.size()) || !Levels[level]) return nullptr;
  return Levels[level]->child(0);
}

void LevelSelection::initLevelSelection() {
  totalLevelsUnlocked = prefs(*this).getInt("TotalLevelsUnlocked", 0);
  // A stored value past the last button unlocks every button there is.
  const int last = std::min<int>(totalLevelsUnlocked, static_cast<int>(Levels.size()) - 1);
  for (int i = 0; i <= last; ++i)
    if (engine::SceneObject* lock = lockOf(i)) lock->setActive(false);
}

void LevelSelection::selectLevel(int temp) {
  if (temp < 0 || temp >= static_cast<int>(Levels.size())) return;
  if (const engine::SceneObject* lock = lockOf(temp); lock && lock->activeSelf()) return;
  prefs(*this).setInt("SelectedLevel", temp);
  startRoutine(LoadScene(std::string(GameplayScript_Handler::levelSceneName(temp))));
  if (FirebaseAnalyticsGameFunctions::instance) FirebaseAnalyticsGameFunctions::instance->lvl_Selectbtn();
  if (AdsManager_Vk::instance) AdsManager_Vk::instance->CallInterstitialAd();
}

engine::Routine LevelSelection::LoadScene(std::string sceneName) {
  return progressLoad(*this, loadingPanel, loading_Text, LoadingBar, std::move(sceneName));
}

void LevelSelection::updateCoins() {
  if (StoreScriptHandler::storeScript && UserCoinsText)
    UserCoinsText->text = std::to_string(StoreScriptHandler::storeScript->getTotalEarnedCoins());
}

void LevelSelection::PlayButtonClickSound() {
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playButtonClickSound();
}

void LevelSelection::BackBtn() {
  if (engine::SceneManager* scenes = engine::SceneManager::find(engine())) scenes->loadSceneAsync(1);
}

}  // namespace game
