// The gameplay controller. Sound, ads, analytics and the coin store are reached through their
// single instances and skipped when there is none, so a scene runs without any of them.
#include "game/gameplay/GameplayScript_Handler.h"

#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "game/Prefs.h"
#include "game/gameplay/SoundManager.h"
#include "game/gameplay/StoreScriptHandler.h"
#include "game/services/AdsManager_Vk.h"
#include "game/services/FirebaseAnalyticsGameFunctions.h"

namespace game {

namespace {
constexpr const char* kSelectedLevel = "SelectedLevel";
constexpr const char* kLevelsUnlocked = "TotalLevelsUnlocked";
constexpr const char* kComingFromGP = "ComingFromGP";
constexpr float kPausedTimeScale = 0.01f;
constexpr float kLoadingFillPerStep = 0.003f;
constexpr double kOutcomeWait = 2.0;
constexpr double kCoinStepWait = 0.01;
constexpr std::int64_t kCoinStep = 25;
constexpr int kMainMenuIndex = 1;
constexpr float kGameplayMusicVolume = 0.65f;

void setActive(const engine::Ref<engine::SceneObject>& object, bool on) {
  if (engine::SceneObject* o = object.get()) o->setActive(on);
}
}  // namespace

engine::Ref<GameplayScript_Handler> GameplayScript_Handler::gsh;

std::string_view GameplayScript_Handler::levelSceneName(std::int32_t levelIndex) {
  return levelIndex < 7 ? "Level 3" : "Level 2";
}

void GameplayScript_Handler::describe(engine::TypeBuilder<GameplayScript_Handler>& t) {
  using G = GameplayScript_Handler;
  t.field("Environment", &G::Environment)
      .field("objDialoug", &G::objDialoug)
      .field("objText", &G::objText)
      .field("gpButtons", &G::gpButtons)
      .field("loadingScreen", &G::loadingScreen)
      .field("loadingScreenDisplayTime", &G::loadingScreenDisplayTime)
      .field("LoadingImage", &G::LoadingImage)
      .field("Isloading", &G::Isloading)
      .field("loading_Text", &G::loading_Text)
      .field("pauseScreen", &G::pauseScreen)
      .field("failedScreen", &G::failedScreen)
      .field("completeScreen", &G::completeScreen)
      .field("Levels", &G::Levels)
      .field("primaryObjectives", &G::primaryObjectives)
      .field("selectedLevel", &G::selectedLevel)
      .field("unlockedLevel", &G::unlockedLevel)
      .field("skipCutScene", &G::skipCutScene)
      .field("totalCoinsEarned", &G::totalCoinsEarned)
      .field("timerText", &G::timerText)
      .field("currentLevelModel", &G::currentLevelModel)
      .field("totalCoins", &G::totalCoins)
      .field("rewardedAd", &G::rewardedAd)
      .field("spinnerImage", &G::spinnerImage)
      .field("timeToBeAlotedAfterRewardedVideo", &G::timeToBeAlotedAfterRewardedVideo)
      .field("timeBar", &G::timeBar)
      .field("players", &G::players)
      .field("dummyPlayer", &G::dummyPlayer)
      .field("enemies", &G::enemies)
      .field("dummyEnemy", &G::dummyEnemy)
      .field("gameplayBtn", &G::gameplayBtn)
      .field("timelinesManager", &G::timelinesManager)
      .field("timelines", &G::timelines)
      .op("spawnLevel", &G::spawnLevel)
      .op("ObjectiveDialoug", &G::ObjectiveDialoug)
      .op("playButtonSound", &G::playButtonSound)
      .op("GamePlayButton", static_cast<void (G::*)(const std::string&)>(&G::GamePlayButton))
      .op("GamePlayButton", static_cast<void (G::*)()>(&G::GamePlayButton))
      .op("playCutScene", &G::playCutScene)
      .op("skipButtonPressed", &G::skipButtonPressed)
      .op("hideButtons", &G::hideButtons)
      .op("showButtons", &G::showButtons)
      .op("displayTimerScript", &G::displayTimerScript)
      .op("VideoRewarded", &G::VideoRewarded)
      .op("pauseGameDialoug", &G::pauseGameDialoug)
      .op("resumeGameplay", &G::resumeGameplay)
      .op("restartGame", &G::restartGame)
      .op("home", &G::home)
      .op("LoadScene", &G::LoadScene)
      .op("loadingScreenHandler", &G::loadingScreenHandler)
      .op("levelFail_CompleteStatusEvent", &G::levelFail_CompleteStatusEvent)
      .op("levelFail_CompleteStatus", &G::levelFail_CompleteStatus)
      .op("levelCompleteDialoug", &G::levelCompleteDialoug)
      .op("delayedTotalCoinAdder", &G::delayedTotalCoinAdder)
      .op("levelFailedDialoug", &G::levelFailedDialoug)
      .op("next", &G::next)
      .op("SkipLevel", &G::SkipLevel);
}

// --- lifecycle --------------------------------------------------------------------------------

void GameplayScript_Handler::awake() {
  setActive(Environment, true);
  engine().time().setTimeScale(1.0f);
  // A controller of an unloaded scene reads absent here, so the new scene's controller takes over.
  if (!gsh) gsh = this;
  hideButtons();
}

void GameplayScript_Handler::start() {
  input_ = engine::Input::find(engine());
  auto& store = prefs(*this);
  selectedLevel = store.getInt(kSelectedLevel, 0);
  unlockedLevel = store.getInt(kLevelsUnlocked, 0);
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playGameplaySounds(kGameplayMusicVolume);
  if (store.getInt(kComingFromGP, 0) == 0) store.setInt(kComingFromGP, 1);
  spawnLevel(selectedLevel);
  ObjectiveDialoug();
}

void GameplayScript_Handler::afterUpdate() {
  const engine::Input* input = input_;
  if (input && input->getKeyDown(engine::Key::Escape)) pauseGameDialoug();
}

void GameplayScript_Handler::physicsUpdate() {
  if (!Isloading) return;
  engine::Image* bar = LoadingImage.get();
  if (!bar) return;
  bar->setFillAmount(bar->fillAmount() + kLoadingFillPerStep);
  if (bar->fillAmount() == 1.0f) Isloading = false;
}

// --- level and objective ----------------------------------------------------------------------

void GameplayScript_Handler::spawnLevel(std::int32_t temp) {
  if (temp < 0 || temp > lastLevelIndex()) {
    engine().log().error("GameplayScript_Handler on '" + object().path() + "': no level model " +
                         std::to_string(temp) + " in Levels (it holds " + std::to_string(Levels.size()) +
                         ")");
    return;
  }
  engine::SceneObject* level = Levels[static_cast<std::size_t>(temp)].get();
  if (!level) return;
  level->setActive(true);
  currentLevelModel = level->getComponent<LevelModel_Handler>();
}

void GameplayScript_Handler::ObjectiveDialoug() {
  if (primaryObjectives) return;
  primaryObjectives = true;
  setActive(objDialoug, true);
  if (objText && currentLevelModel) objText->text = currentLevelModel->primaryObjective;
}

// --- buttons, cut-scenes, pause ---------------------------------------------------------------

void GameplayScript_Handler::clickSound() {
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playButtonClickSound();
}

void GameplayScript_Handler::requestInterstitial() {
  if (AdsManager_Vk::instance) AdsManager_Vk::instance->CallInterstitialAd();
}

void GameplayScript_Handler::playButtonSound() {
  clickSound();
}

void GameplayScript_Handler::GamePlayButton(const std::string& btn) {
  engine::SceneObject* group = gameplayBtn.get();
  if (!group) return;
  if (btn == "Show") {
    group->transform().setLocalScale({1.0f, 1.0f, 1.0f});
  } else if (btn == "Hide") {
    group->transform().setLocalScale({0.0f, 0.0f, 0.0f});
  }
}

void GameplayScript_Handler::playCutScene(std::shared_ptr<engine::TimelineAsset> cutSceneToPlay) {
  if (engine::TimelinePlayer* player = timelinesManager.get()) player->play(std::move(cutSceneToPlay));
}

void GameplayScript_Handler::skipButtonPressed() {
  clickSound();
}

void GameplayScript_Handler::hideButtons() {
  for (const auto& b : gpButtons) setActive(b, false);
}

void GameplayScript_Handler::showButtons() {
  for (const auto& b : gpButtons) setActive(b, true);
}

void GameplayScript_Handler::pauseGameDialoug() {
  clickSound();
  setActive(pauseScreen, true);
  engine().time().setTimeScale(kPausedTimeScale);
  requestInterstitial();
}

void GameplayScript_Handler::resumeGameplay() {
  clickSound();
  setActive(pauseScreen, false);
  engine().time().setTimeScale(1.0f);
}

void GameplayScript_Handler::restartGame() {
  clickSound();
  setActive(loadingScreen, true);
  engine().time().setTimeScale(1.0f);
  startRoutine(LoadScene());
}

engine::Routine GameplayScript_Handler::LoadScene() {
  setActive(loadingScreen, true);
  engine::SceneManager* scenes = engine::SceneManager::find(engine());
  if (!scenes) {
    engine().log().error("GameplayScript_Handler: no scene manager, the scene cannot be reloaded");
    co_return;
  }
  const std::shared_ptr<engine::AsyncLoad> load = scenes->loadSceneAsync(scenes->activeSceneName());
  while (!load->isDone()) {
    const float progress = load->progress();
    if (loading_Text) {
      loading_Text->text = std::to_string(static_cast<int>(progress * 100.0f));
      loading_Text->text += '%';
    }
    if (LoadingImage) LoadingImage->setFillAmount(progress);
    co_await engine::NextFrame{};
  }
}

void GameplayScript_Handler::home() {
  clickSound();
  setActive(loadingScreen, true);
  engine().time().setTimeScale(1.0f);
  if (engine::SceneManager* scenes = engine::SceneManager::find(engine())) {
    scenes->loadSceneAsync(kMainMenuIndex);
  } else {
    engine().log().error("GameplayScript_Handler: no scene manager, the main menu cannot be loaded");
  }
}

engine::Routine GameplayScript_Handler::loadingScreenHandler() {
  setActive(loadingScreen, true);
  co_await engine::WaitSeconds{static_cast<double>(loadingScreenDisplayTime)};
  setActive(loadingScreen, false);
}

// --- countdown --------------------------------------------------------------------------------

void GameplayScript_Handler::displayTimerScript() {
  LevelModel_Handler* level = currentLevelModel.get();
  if (level && level->isTimeOn && level->timerScript) level->timerScript->object().setActive(true);
}

void GameplayScript_Handler::VideoRewarded() {
  // Extra time means nothing once the level is won or lost; the countdown stays stopped.
  if (outcomeDecided_) {
    engine().log().info("GameplayScript_Handler: extra time ignored, the level's outcome is decided");
    return;
  }
  LevelModel_Handler* level = currentLevelModel.get();
  TimerScript* timer = level ? level->timerScript.get() : nullptr;
  if (timer) {
    timer->time += timeToBeAlotedAfterRewardedVideo;
    timer->stopTimer = false;
    timer->stopSpinner = false;
    startRoutine(timer->StartCoundownTimer());
  }
  setActive(rewardedAd, false);
  if (spinnerImage) spinnerImage->setFillAmount(0.0f);
}

void GameplayScript_Handler::stopCountdown() {
  LevelModel_Handler* level = currentLevelModel.get();
  if (TimerScript* timer = level ? level->timerScript.get() : nullptr) {
    timer->stopTimer = true;
    timer->stopSpinner = true;
  }
}

// --- outcome ----------------------------------------------------------------------------------

void GameplayScript_Handler::levelFail_CompleteStatusEvent(bool temp) {
  startRoutine(levelFail_CompleteStatus(temp));
}

engine::Routine GameplayScript_Handler::levelFail_CompleteStatus(bool temp) {
  // A level ends once: a loss after a win (or a second win) must neither open another dialog
  // nor pay again.
  if (outcomeDecided_) {
    engine().log().info(
        std::string("GameplayScript_Handler: the level's outcome is already decided; a later ") +
        (temp ? "win" : "loss") + " report is ignored");
    co_return;
  }
  outcomeDecided_ = true;
  stopCountdown();
  hideButtons();
  co_await engine::WaitSeconds{kOutcomeWait};
  if (temp) {
    levelCompleteDialoug();
  } else {
    levelFailedDialoug();
  }
}

void GameplayScript_Handler::unlockStep() {
  auto& store = prefs(*this);
  const std::int32_t selected = store.getInt(kSelectedLevel, 0);
  const std::int32_t unlocked = store.getInt(kLevelsUnlocked, 0);
  if (selected == unlocked && unlocked < lastLevelIndex()) {
    store.setInt(kLevelsUnlocked, unlocked + 1);
    unlockedLevel = unlocked + 1;
  }
}

void GameplayScript_Handler::levelCompleteDialoug() {
  setActive(completeScreen, true);
  unlockStep();
  if (StoreScriptHandler* coins = StoreScriptHandler::storeScript.get()) {
    const std::int32_t reward = coins->getRewardOfLevel(selectedLevel);
    coins->setTotalEarnedCoins(reward + coins->getTotalEarnedCoins());
    totalCoins = coins->getTotalEarnedCoins();
    startRoutine(delayedTotalCoinAdder());
  }
  if (FirebaseAnalyticsGameFunctions::instance) FirebaseAnalyticsGameFunctions::instance->lvl_win();
  requestInterstitial();
}

engine::Routine GameplayScript_Handler::delayedTotalCoinAdder() {
  const std::int64_t target = totalCoins;
  for (std::int64_t i = 0; i < target; i += kCoinStep) {
    co_await engine::WaitSeconds{kCoinStepWait};
    if (totalCoinsEarned) totalCoinsEarned->text = std::to_string(i);
  }
  // The steps of 25 rarely land on the balance; the last value shown is the balance itself.
  if (target > 0) {
    co_await engine::WaitSeconds{kCoinStepWait};
    if (totalCoinsEarned) totalCoinsEarned->text = std::to_string(target);
  }
}

void GameplayScript_Handler::levelFailedDialoug() {
  setActive(failedScreen, true);
  engine().time().setTimeScale(kPausedTimeScale);
  if (FirebaseAnalyticsGameFunctions::instance) FirebaseAnalyticsGameFunctions::instance->lvl_fail();
  requestInterstitial();
}

bool GameplayScript_Handler::goToNextLevel() {
  auto& store = prefs(*this);
  const std::int32_t selected = store.getInt(kSelectedLevel, 0);
  if (selected >= lastLevelIndex()) return false;
  store.setInt(kSelectedLevel, selected + 1);
  if (engine::SceneManager* scenes = engine::SceneManager::find(engine())) {
    scenes->loadScene(levelSceneName(selected + 1));
  } else {
    engine().log().error("GameplayScript_Handler: no scene manager, the next level cannot be loaded");
  }
  return true;
}

void GameplayScript_Handler::next() {
  clickSound();
  engine().time().setTimeScale(1.0f);
  if (!goToNextLevel()) home();
  if (FirebaseAnalyticsGameFunctions::instance) FirebaseAnalyticsGameFunctions::instance->lvl_Selectbtn();
  requestInterstitial();
}

void GameplayScript_Handler::SkipLevel() {
  unlockStep();
  if (!goToNextLevel()) home();
  if (FirebaseAnalyticsGameFunctions::instance) FirebaseAnalyticsGameFunctions::instance->lvl_Selectbtn();
}

}  // namespace game
