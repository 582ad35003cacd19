// Level selection. Whether a level is locked is read from its marker's own flag, not from the
// store, so the screen stays as it was drawn at start-up.
#include "game/menus/LevelSelection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"
#include "game/Prefs.h"
#include "game/gameplay/LevelTable.h"
#include "game/gameplay/SoundManager.h"
#include "game/gameplay/StoreScriptHandler.h"
#include "game/menus/ProgressLoad.h"
#include "game/services/AdsManager_Vk.h"
#include "game/services/FirebaseAnalyticsGameFunctions.h"

namespace game {

namespace {
// Prepares the level tiles once at start-up, then answers taps on them. A tile's position in
// Levels is its level number, shared by the lock markers, the "LevelWon" keys and the level table,
// so the order of the children matters. selectLevel() either refuses a tile whose marker is still
// active or stores the pick and starts the loading routine. A refusal sets up the shake and the
// hint, and update() plays both out over the following frames.
constexpr float kShakeSeconds = 0.45f;
constexpr float kShakeAmplitude = 26.0f;  // design pixels
// Over 0.45 s this makes 17.1 radians, a little under three full swings.
constexpr float kShakeRate = 38.0f;       // radians a second
}  // namespace

void LevelSelection::describe(engine::TypeBuilder<LevelSelection>& t) {
  using L = LevelSelection;
  t.field("levelsParent", &L::levelsParent)
      .field("Levels", &L::Levels)
      .field("UserCoinsText", &L::UserCoinsText)
      .field("loadingPanel", &L::loadingPanel)
      .field("loading_Text", &L::loading_Text)
      .field("LoadingBar", &L::LoadingBar)
      .field("lockedHint", &L::lockedHint)
      .field("lockedHintText", &L::lockedHintText)
      .field("lockedHintSeconds", &L::lockedHintSeconds)
      .op("selectLevel", &L::selectLevel)
      .op("updateCoins", &L::updateCoins)
      .op("PlayButtonClickSound", &L::PlayButtonClickSound)
      .op("BackBtn", &L::BackBtn);
}

void LevelSelection::start() {
  // Entries already present would shift the child positions and so break the match between index
  // and level.
  Levels.clear();
  if (levelsParent)
    for (const auto& child : levelsParent->children()) Levels.emplace_back(child.get());
  initLevelSelection();
}

// A null result for an index in range counts as unlocked in selectLevel().
engine::SceneObject* LevelSelection::lockOf(int level) const {
  if (level < 0 || level >= static_cast<int>(Levels.size()) || !Levels[level]) return nullptr;
  return Levels[level]->child(0);
}

void LevelSelection::initLevelSelection() {
  auto& store = prefs(*this);
  // This is the index of the highest open level, not a count. The default 0 opens the first level,
  // and a stored 3 with ten buttons clears the markers of tiles 0 to 3.
  totalLevelsUnlocked = store.getInt("TotalLevelsUnlocked", 0);
  // A stored value past the last button unlocks every button there is.
  const int last = std::min<int>(totalLevelsUnlocked, static_cast<int>(Levels.size()) - 1);
  for (int i = 0; i <= last; ++i)
    if (engine::SceneObject* lock = lockOf(i)) lock->setActive(false);
  const LevelTable* table = LevelTable::find(engine());
  for (int i = 0; i < static_cast<int>(Levels.size()); ++i) {
    engine::SceneObject* tile = Levels[static_cast<std::size_t>(i)].get();
    if (!tile) continue;
    // Buttons past the table's last level lead nowhere, so they are not shown.
    if (table && i >= table->count()) tile->setActive(false);
    // The flag is set both ways, so the visibility the scene gave the "Won" child does not matter.
    for (const auto& child : tile->children())
      if (child->name() == "Won") child->setActive(store.getInt("LevelWon" + std::to_string(i), 0) == 1);
  }
  if (table && table->count() > static_cast<int>(Levels.size()))
    engine().log().warning("LevelSelection on '" + object().path() + "': the level table has " +
                           std::to_string(table->count()) + " levels but the screen only " +
                           std::to_string(Levels.size()) + " buttons");
}

void LevelSelection::selectLevel(int temp) {
  if (temp < 0 || temp >= static_cast<int>(Levels.size())) return;
  if (const engine::SceneObject* lock = lockOf(temp); lock && lock->activeSelf()) {
    refuseLocked(temp);
    return;
  }
  const LevelTable* table = LevelTable::find(engine());
  // A missing table and a level without a scene take the same way out, before anything is stored
  // or started.
  const std::string* scene = table ? table->sceneOf(temp) : nullptr;
  if (!scene) {
    engine().log().error("LevelSelection: the level table names no scene for level " + std::to_string(temp));
    return;
  }
  // Written once the scene name is known, so a failed pick leaves the previous selection in place.
  prefs(*this).setInt("SelectedLevel", temp);
  startRoutine(LoadScene(*scene));
  if (FirebaseAnalyticsGameFunctions::instance) FirebaseAnalyticsGameFunctions::instance->lvl_Selectbtn();
  if (AdsManager_Vk::instance) AdsManager_Vk::instance->CallInterstitialAd();
}

// Expects a level already checked by selectLevel(): Levels is indexed directly, and the clamp
// below needs at least one button.
void LevelSelection::refuseLocked(int level) {
  // A tile still swinging must go back to rest before its offsets are read. Otherwise a second tap
  // in mid-shake would record the displaced position as the rest position, and the tile would stay
  // shifted.
  endShake();
  engine::SceneObject* tile = Levels[static_cast<std::size_t>(level)].get();
  if (engine::RectTransform* rect = tile ? tile->getComponent<engine::RectTransform>() : nullptr) {
    shaking_ = rect;
    restMin_ = rect->offsetMin;
    restMax_ = rect->offsetMax;
    shakeLeft_ = kShakeSeconds;
  }
  // The level to win next is the highest open one (levels are shown from 1).
  const int open = std::clamp<int>(totalLevelsUnlocked, 0, static_cast<int>(Levels.size()) - 1);
  // With a highest open index of 3 the text reads "Win level 4 first".
  if (lockedHintText) lockedHintText->text = "Win level " + std::to_string(open + 1) + " first";
  if (engine::SceneObject* hint = lockedHint.get()) {
    hint->setActive(true);
    // Another locked tap restarts the full display time instead of adding to it.
    hintLeft_ = lockedHintSeconds;
  }
}

// Restores the recorded offsets instead of undoing the last shift, so no rounding error stays
// behind. When nothing is shaking, this just resets the fields.
void LevelSelection::endShake() {
  if (engine::RectTransform* rect = shaking_.get()) {
    rect->offsetMin = restMin_;
    rect->offsetMax = restMax_;
  }
  shaking_ = nullptr;
  shakeLeft_ = 0.0f;
}

void LevelSelection::update() {
  const float dt = engine().time().unscaledDeltaTime();
  if (shakeLeft_ > 0.0f) {
    shakeLeft_ -= dt;
    engine::RectTransform* rect = shaking_.get();
    // The tile may disappear during the shake; ending it here also clears the timer.
    if (shakeLeft_ <= 0.0f || !rect) {
      endShake();
    } else {
      // A side-to-side swing that dies away over the shake.
      const float t = kShakeSeconds - shakeLeft_;
      // The swing starts at zero and its reach shrinks with the time left. Halfway, with 0.225 s
      // left, the reach is 13 pixels and the sine about 0.77, so the tile sits about 10 pixels to
      // the side.
      const float dx = kShakeAmplitude * (shakeLeft_ / kShakeSeconds) * std::sin(t * kShakeRate);
      // Both offsets move by the same amount, so the tile slides without changing its width.
      rect->offsetMin = {restMin_.x + dx, restMin_.y};
      rect->offsetMax = {restMax_.x + dx, restMax_.y};
    }
  }
  // Runs apart from the shake, so the hint still times out when the tile has no RectTransform to
  // move.
  if (hintLeft_ > 0.0f) {
    hintLeft_ -= dt;
    if (hintLeft_ <= 0.0f)
      if (engine::SceneObject* hint = lockedHint.get()) hint->setActive(false);
  }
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
  if (engine::SceneManager* scenes = engine::SceneManager::find(engine()))
    scenes->loadSceneAsync(LevelTable::mainMenuIndexOf(engine()));
}

}  // namespace game
