// The gameplay controller. Sound, ads, analytics and the coin store are reached through their
// single instances and skipped when there is none, so a scene runs without any of them.
#include "game/gameplay/GameplayScript_Handler.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "game/Prefs.h"
#include "game/gameplay/LevelTable.h"
#include "game/gameplay/SightingPlayback.h"
#include "game/gameplay/SightingRecorder.h"
#include "game/gameplay/SoundManager.h"
#include "game/gameplay/StoreScriptHandler.h"
#include "game/services/AdsManager_Vk.h"
#include "game/services/FirebaseAnalyticsGameFunctions.h"

namespace game {

namespace {
// Index of the level being played. start, unlockStep and goToNextLevel read it back from the
// store, so the stored value, not the selectedLevel field, decides what is unlocked and loaded
// next.
constexpr const char* kSelectedLevel = "SelectedLevel";
constexpr const char* kLevelsUnlocked = "TotalLevelsUnlocked";
constexpr const char* kComingFromGP = "ComingFromGP";
// The level's index is appended, so a win of level 3 is stored as "LevelWon3" with the value 1.
constexpr const char* kLevelWonPrefix = "LevelWon";
// The failed dialog keeps the world creeping on behind it; a pause or a briefing holds it.
constexpr float kPausedTimeScale = 0.01f;
// Added once per physics step: an empty bar needs 334 steps to fill (1 / 0.003 = 333.3).
constexpr float kLoadingFillPerStep = 0.003f;
constexpr double kOutcomeWait = 2.0;
constexpr double kCoinStepWait = 0.01;
// Together with the wait above this sets the pace of the coin count: a balance of 1000 is counted
// up in 40 steps of 25, then shown once more as the exact value.
constexpr std::int64_t kCoinStep = 25;
constexpr float kGameplayMusicVolume = 0.65f;

// An empty reference is skipped, so a scene may leave out screens and buttons without every caller
// testing for them.
void setActive(const engine::Ref<engine::SceneObject>& object, bool on) {
  if (engine::SceneObject* o = object.get()) o->setActive(on);
}
}  // namespace

engine::Ref<GameplayScript_Handler> GameplayScript_Handler::gsh;

// Gives null when the engine has no level table. The result is a pointer, not a copy of the name,
// so callers must test it before use, as goToNextLevel does.
const std::string* GameplayScript_Handler::levelSceneName(const engine::Engine& e, std::int32_t levelIndex) {
  const LevelTable* table = LevelTable::find(e);
  return table ? table->sceneOf(levelIndex) : nullptr;
}

void GameplayScript_Handler::describe(engine::TypeBuilder<GameplayScript_Handler>& t) {
  using G = GameplayScript_Handler;
  // The strings are the names under which fields and operations are registered, so renaming a
  // member must leave its string alone. GamePlayButton is registered twice because it has two
  // overloads, and the casts pick which one each entry means.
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
      .field("rewardText", &G::rewardText)
      .field("stars", &G::stars)
      .field("starsRow", &G::starsRow)
      .field("starsCaption", &G::starsCaption)
      .field("nextButton", &G::nextButton)
      .field("lastLevelMessage", &G::lastLevelMessage)
      .field("completeTitle", &G::completeTitle)
      .field("lastLevelTitle", &G::lastLevelTitle)
      .field("seenButton", &G::seenButton)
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
      .op("SkipLevel", &G::SkipLevel)
      .op("levelTimedOut", &G::levelTimedOut);
}

// --- lifecycle --------------------------------------------------------------------------------

void GameplayScript_Handler::awake() {
  setActive(Environment, true);
  // The scale belongs to the engine, not to this scene, and a pause or the failed dialog sets it
  // to 0 or 0.01. Starting from 1 keeps such a value from slowing the new level.
  engine().time().setTimeScale(1.0f);
  // A controller of an unloaded scene reads absent here, so the new scene's controller takes over.
  if (!gsh) gsh = this;
  hideButtons();
}

// The order matters: the stored index must be read before spawnLevel uses it, and spawnLevel must
// set currentLevelModel before ObjectiveDialoug takes the mission text from it.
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

// Nothing here is told when the briefing closes, so its state is polled each frame. A dialog that
// has gone, or whose parent was switched off, counts as closed too, so the game cannot stay held
// by a briefing nobody can see.
void GameplayScript_Handler::update() {
  if (!briefingOpen_) return;
  const engine::SceneObject* dialog = objDialoug.get();
  if (dialog && dialog->activeInHierarchy()) return;
  // Cleared before applyHold, which reads this flag. With the order reversed the time scale would
  // be worked out as 0 again and the game would stay frozen.
  briefingOpen_ = false;
  applyHold();
}

// The time scale is derived afresh from paused_, briefingOpen_ and failedShown_, so holds may
// overlap and end in any order. Callers change their own flag first and then call this; setting
// the scale directly would be undone by the next call.
void GameplayScript_Handler::applyHold() {
  // Behind the failed dialog the world only creeps; a resume from a pause over it goes back to that.
  const float running = failedShown_ ? kPausedTimeScale : 1.0f;
  // A pause or a briefing wins over the failed dialog: paused over a lost level gives 0, resuming
  // gives 0.01, and with no flag set the result is 1.
  engine().time().setTimeScale(paused_ || briefingOpen_ ? 0.0f : running);
}

void GameplayScript_Handler::afterUpdate() {
  const engine::Input* input = input_;
  if (!input || !input->getKeyDown(engine::Key::Escape)) return;
  // Back from the sighting's playback is back to the failed dialog, not a pause over it.
  if (SightingPlayback* playback = SightingPlayback::current.get()) {
    playback->close();
    // Leaves before the pause call below, so one key press closes the playback without also
    // opening the pause screen and asking for an ad.
    return;
  }
  pauseGameDialoug();
}

// The bar moves by a fixed amount per physics step while Isloading is set, whatever the real
// loading progress. LoadScene writes true progress to the same image, so the two should not run
// together.
void GameplayScript_Handler::physicsUpdate() {
  if (!Isloading) return;
  engine::Image* bar = LoadingImage.get();
  if (!bar) return;
  bar->setFillAmount(bar->fillAmount() + kLoadingFillPerStep);
  if (bar->fillAmount() == 1.0f) Isloading = false;
}

// --- level and objective ----------------------------------------------------------------------

void GameplayScript_Handler::spawnLevel(std::int32_t temp) {
  // An index out of range is logged and leaves currentLevelModel as it was. The code that uses the
  // model tests it for null, so the scene keeps running without a level.
  if (temp < 0 || temp > lastLevelIndex()) {
    engine().log().error("GameplayScript_Handler on '" + object().path() + "': no level model " +
                         std::to_string(temp) + " in Levels (it holds " + std::to_string(Levels.size()) +
                         ")");
    return;
  }
  engine::SceneObject* level = Levels[static_cast<std::size_t>(temp)].get();
  if (!level) return;
  level->setActive(true);
  // Empty when the level object carries no such component. The mission text, the countdown and the
  // stars all come through this reference and are skipped without it.
  currentLevelModel = level->getComponent<LevelModel_Handler>();
  // The camera's start preview shows `enemies` entry 0; each level previews its own first guard,
  // so levels sharing a scene need not start a guard on the same spot.
  const engine::SceneObject* guards = currentLevelModel ? currentLevelModel->enemies.get() : nullptr;
  if (engine::SceneObject* first = guards ? guards->child(0) : nullptr) {
    // front() on an empty vector is undefined, so a slot is made first. Otherwise entry 0 is
    // overwritten and the remaining entries stay as the scene set them.
    if (enemies.empty()) enemies.emplace_back();
    enemies.front() = first;
  }
}

void GameplayScript_Handler::ObjectiveDialoug() {
  // Lets the briefing open once. The flag is also a registered field, so a scene that sets it to
  // true starts without a briefing and without the hold.
  if (primaryObjectives) return;
  primaryObjectives = true;
  setActive(objDialoug, true);
  if (objText && currentLevelModel) objText->text = currentLevelModel->primaryObjective;
  // A player reading the mission loses no time to it: the countdown, the guards and their
  // sight start when the dialog closes.
  if (objDialoug) {
    // Set after the dialog was switched on. If the dialog still does not show, for example under
    // an inactive parent, the next update finds it closed and lifts the hold.
    briefingOpen_ = true;
    applyHold();
  }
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

// The group is hidden by scaling it to zero, so its active flag stays untouched. The comparison is
// exact and case-sensitive; any text other than "Show" or "Hide" changes nothing.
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
  // The asset arrives by value, so this call owns a reference and can hand it on. Without a player
  // the reference is simply dropped.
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
  // Paused is paused: at any speed above 0 a guard would still walk up to the player.
  paused_ = true;
  // Must follow the change of paused_, since the scale is computed from that flag.
  applyHold();
  requestInterstitial();
}

void GameplayScript_Handler::resumeGameplay() {
  clickSound();
  setActive(pauseScreen, false);
  paused_ = false;
  // Ending the pause does not always mean full speed: the scale stays 0 while the briefing is open
  // and returns to 0.01 behind the failed dialog.
  applyHold();
}

void GameplayScript_Handler::restartGame() {
  clickSound();
  setActive(loadingScreen, true);
  // Set directly, since this may be pressed on the pause screen with paused_ still true, and
  // applyHold would then give 0.
  engine().time().setTimeScale(1.0f);
  startRoutine(LoadScene());
}

// Reloads the active scene and shows progress once per frame until the load is done. The screen is
// switched on here as well as in restartGame because the routine is also registered as an
// operation of its own.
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
      // The cast drops the fraction, so a progress of 0.429 reads "42%" and 100 appears only at
      // full progress.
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
    scenes->loadSceneAsync(LevelTable::mainMenuIndexOf(engine()));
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
  // The countdown starts by switching on the timer's object, and only for a level that is marked
  // as timed and has a timer.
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
    // The extra time is added to what is left: 5 seconds plus an allotment of 30 gives 35. The two
    // flags below are the ones stopCountdown raises, which is why the check of outcomeDecided_ has
    // to come first: clearing them later would restart a finished level's clock.
    timer->time += timeToBeAlotedAfterRewardedVideo;
    timer->stopTimer = false;
    timer->stopSpinner = false;
    startRoutine(timer->StartCoundownTimer());
  }
  // Also reached when the level has no timer, so the offer closes in that case too.
  setActive(rewardedAd, false);
  if (spinnerImage) spinnerImage->setFillAmount(0.0f);
}

// Raises the stop flags and leaves the remaining time alone, because showWinDetails reads it
// afterwards to work out the stars.
void GameplayScript_Handler::stopCountdown() {
  LevelModel_Handler* level = currentLevelModel.get();
  if (TimerScript* timer = level ? level->timerScript.get() : nullptr) {
    timer->stopTimer = true;
    timer->stopSpinner = true;
  }
}

// --- outcome ----------------------------------------------------------------------------------

void GameplayScript_Handler::setLossCause(LossCause cause) {
  // The cause is fixed together with the outcome. If time runs out and a guard reaches the player
  // during the wait before the dialog, the cause stays TimeOut and the failed dialog offers no
  // sighting.
  if (!outcomeDecided_) lossCause_ = cause;
}

void GameplayScript_Handler::levelTimedOut() {
  // Has to come before the report, because once the outcome is decided setLossCause changes
  // nothing.
  setLossCause(LossCause::TimeOut);
  levelFail_CompleteStatusEvent(false);
}

void GameplayScript_Handler::levelFail_CompleteStatusEvent(bool temp) {
  startRoutine(levelFail_CompleteStatus(temp));
}

// Both wins and losses pass through here. The first accepted report decides the level, stops the
// clock and hides the buttons; its dialog opens after the wait.
engine::Routine GameplayScript_Handler::levelFail_CompleteStatus(bool temp) {
  if (engine::Log& log = engine().log(); log.debugEnabled())
    log.debug(std::string("GameplayScript_Handler: outcome report: ") +
              (temp                               ? "win"
               : lossCause_ == LossCause::Caught  ? "loss (caught)"
               : lossCause_ == LossCause::TimeOut ? "loss (time out)"
                                                  : "loss") +
              " of level " + std::to_string(selectedLevel) + (outcomeDecided_ ? ", already decided" : ""));
  // A level ends once: a loss after a win (or a second win) must neither open another dialog
  // nor pay again.
  if (outcomeDecided_) {
    engine().log().info(
        std::string("GameplayScript_Handler: the level's outcome is already decided; a later ") +
        (temp ? "win" : "loss") + " report is ignored");
    co_return;
  }
  // Seen is lost: a task the player finishes while the guard runs at him does not win.
  if (temp && playerSeen_) {
    engine().log().info("GameplayScript_Handler: the player was seen; a win reported after it is ignored");
    // outcomeDecided_ is still false here, so the loss that follows the sighting is accepted.
    co_return;
  }
  // Set before the wait, not after it. Otherwise a second report within those two seconds would
  // pass the check above and open a second dialog.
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

// For a change that stands alone, as in SkipLevel. A caller with more to save uses the overload
// with a batch and commits everything together.
void GameplayScript_Handler::unlockStep() {
  engine::ProgressBatch batch;
  unlockStep(batch);
  prefs(*this).commit(batch);
}

// Only stages the change; the caller must commit the batch. The unlockedLevel field is updated at
// once, ahead of the store.
void GameplayScript_Handler::unlockStep(engine::ProgressBatch& batch) {
  auto& store = prefs(*this);
  const std::int32_t selected = store.getInt(kSelectedLevel, 0);
  const std::int32_t unlocked = store.getInt(kLevelsUnlocked, 0);
  // Only the newest open level opens another. With levels 0 to 9 and 3 unlocked, finishing 3
  // unlocks 4, while replaying 1 or finishing 9 changes nothing.
  if (selected == unlocked && unlocked < lastLevelIndex()) {
    batch.setInt(kLevelsUnlocked, unlocked + 1);
    unlockedLevel = unlocked + 1;
  }
}

std::int32_t GameplayScript_Handler::starsFor(bool timed, float timeLeft, float timeAloted) {
  // No stars without a clock. Writing the test as a negated comparison also turns away a NaN
  // allotment, and a zero one never reaches the division.
  if (!timed || !(timeAloted > 0.0f)) return 0;
  // With 120 seconds allotted, 60 left is 0.5 and earns 3 stars, 30 left is 0.25 and earns 2, and
  // anything less earns 1, even 0 left. Extra time can lift the share above 1, which still gives
  // 3.
  const float share = timeLeft / timeAloted;
  if (share >= 0.5f) return 3;
  if (share >= 0.25f) return 2;
  return 1;
}

namespace {
std::string minutesSeconds(float seconds) {
  // Rounded up, as the countdown shows it.
  const int whole = seconds > 0.0f ? static_cast<int>(std::ceil(seconds)) : 0;
  std::string out = std::to_string(whole / 60) + ":";
  if (whole % 60 < 10) out += '0';
  out += std::to_string(whole % 60);
  return out;
}

template <class T>
void findComponent(engine::Ref<T>& field, engine::SceneObject* root, std::string_view path) {
  // A reference set by the scene wins; the path is only a fallback for an empty field. If the path
  // finds nothing the field stays empty, and its users skip it.
  if (field) return;
  if (engine::SceneObject* o = root->findDescendant(path)) field = o->getComponent<T>();
}
void findObject(engine::Ref<engine::SceneObject>& field, engine::SceneObject* root, std::string_view path) {
  if (!field) field = root->findDescendant(path);
}
}  // namespace

// The paths are relative to the complete screen, so renaming or moving one of these objects in the
// scene breaks the lookup unless the field is set there.
void GameplayScript_Handler::findCompleteDialogParts() {
  engine::SceneObject* dialog = completeScreen.get();
  if (!dialog) return;
  findComponent(rewardText, dialog, "Safe/CoinRow/Reward");
  findComponent(starsCaption, dialog, "Safe/StarsCaption");
  findComponent(completeTitle, dialog, "Safe/Title");
  findComponent(completeCard, dialog, "Safe/Card");
  findObject(starsRow, dialog, "Safe/Stars");
  findObject(nextButton, dialog, "Safe/Next");
  findObject(lastLevelMessage, dialog, "Safe/LastLevelMessage");
  // The row's children are taken in their order, which showWinDetails relies on: with 2 stars
  // earned, entries 0 and 1 are lit.
  if (stars.empty())
    if (engine::SceneObject* row = starsRow.get())
      for (const auto& star : row->children()) stars.emplace_back(star.get());
}

void GameplayScript_Handler::showWinDetails(std::int32_t reward) {
  findCompleteDialogParts();
  if (rewardText) rewardText->text = "+" + std::to_string(reward);
  const LevelModel_Handler* level = currentLevelModel.get();
  const TimerScript* timer = level ? level->timerScript.get() : nullptr;
  const bool timed = level && level->isTimeOn && timer;
  const float left = timer ? timer->time : 0.0f;
  const std::int32_t earned = starsFor(timed, left, level ? level->timeAloted : 0.0f);
  setActive(starsRow, earned > 0);
  fitCompleteCard(earned > 0);
  // A star not earned stays in its place, dimmed, so the row shows what was missed.
  for (std::size_t i = 0; i < stars.size(); ++i)
    if (engine::SceneObject* star = stars[i].get())
      if (auto* image = star->getComponent<engine::Image>())
        image->color = static_cast<std::int32_t>(i) < earned ? engine::Color(1.0f, 0.8f, 0.18f, 1.0f)
                                                             : engine::Color(1.0f, 1.0f, 1.0f, 0.16f);
  if (starsCaption) {
    // earned is above 0 only for a timed level, so level cannot be null where its allotment is
    // read.
    starsCaption->text = earned > 0 ? minutesSeconds(left) + " of " + minutesSeconds(level->timeAloted) +
                                          " left: half left earns 3 stars"
                                    : "";
  }
  // The last level has no next one: the dialog says the game is done and offers the menu.
  const bool last = isLastLevel();
  setActive(nextButton, !last);
  setActive(lastLevelMessage, last);
  // An empty lastLevelTitle keeps the title the dialog already has.
  if (last && completeTitle && !lastLevelTitle.empty()) completeTitle->text = lastLevelTitle;
}

void GameplayScript_Handler::fitCompleteCard(bool withStars) {
  engine::RectTransform* card = completeCard.get();
  engine::RectTransform* title =
      completeTitle ? completeTitle->object().getComponent<engine::RectTransform>() : nullptr;
  // The card and the title move together or not at all.
  if (!card || !title) return;
  // The layout as the scene gives it is kept once, so a later timed win gets its stars' room back.
  if (!completeLayout_)
    completeLayout_ = CompleteLayout{card->offsetMax.y, title->offsetMin.y, title->offsetMax.y};
  // The offsets below are computed from the stored layout, not from their current values, so
  // repeated calls do not add up. If the card's top were 300 and the band 100, an untimed win
  // would give 200 however often this ran. Both title edges move by the same amount, which keeps
  // its height.
  const float drop = withStars ? 0.0f : kStarsBand;
  card->offsetMax.y = completeLayout_->cardTop - drop;
  title->offsetMin.y = completeLayout_->titleBottom - drop;
  title->offsetMax.y = completeLayout_->titleTop - drop;
}

void GameplayScript_Handler::levelCompleteDialoug() {
  setActive(completeScreen, true);
  // The unlock and the reward are one change: a kill between two separate writes would open the next
  // level without paying for this one.
  engine::ProgressBatch batch;
  unlockStep(batch);
  // The level selection marks won levels; the unlock key alone cannot tell a win from a skip.
  batch.setInt(kLevelWonPrefix + std::to_string(selectedLevel), 1);
  StoreScriptHandler* coins = StoreScriptHandler::storeScript.get();
  // Stays 0 without a coin store; the unlock and the win mark are still committed, and the dialog
  // shows "+0".
  std::int32_t reward = 0;
  if (coins) {
    reward = coins->getRewardOfLevel(selectedLevel);
    coins->stageTotalEarnedCoins(coins->balanceAfter(reward), batch);
  }
  // Comes before the balance is read back below, so that the count-up runs to the total with this
  // reward staged in it.
  prefs(*this).commit(batch);
  if (coins) {
    totalCoins = coins->getTotalEarnedCoins();
    startRoutine(delayedTotalCoinAdder());
  }
  showWinDetails(reward);
  if (FirebaseAnalyticsGameFunctions::instance) FirebaseAnalyticsGameFunctions::instance->lvl_win();
  requestInterstitial();
}

engine::Routine GameplayScript_Handler::delayedTotalCoinAdder() {
  // The target is copied, so a change of totalCoins during the count does not move its end. For 60
  // the text shows 0, 25, 50 and then 60.
  const std::int64_t target = totalCoins;
  for (std::int64_t i = 0; i < target; i += kCoinStep) {
    co_await engine::WaitSeconds{kCoinStepWait};
    // Tested after every wait, since the label may have gone in the meantime.
    if (totalCoinsEarned) totalCoinsEarned->text = std::to_string(i);
  }
  // The steps of 25 rarely land on the balance; the last value shown is the balance itself.
  if (target > 0) {
    co_await engine::WaitSeconds{kCoinStepWait};
    if (totalCoinsEarned) totalCoinsEarned->text = std::to_string(target);
  }
}

void GameplayScript_Handler::levelFailedDialoug() {
  if (engine::SceneObject* dialog = failedScreen.get()) findObject(seenButton, dialog, "Safe/Seen");
  // Only a guard's sighting has something to show; a level lost to its clock has none.
  const SightingRecorder* recorder = SightingRecorder::instance.get();
  setActive(seenButton, lossCause_ == LossCause::Caught && recorder && recorder->sighting().happened);
  setActive(failedScreen, true);
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playLevelFailedSound();
  // Raised before applyHold so that the world slows to a hundredth of its speed, and kept raised
  // so that a later pause and resume returns to that speed.
  failedShown_ = true;
  applyHold();
  if (FirebaseAnalyticsGameFunctions::instance) FirebaseAnalyticsGameFunctions::instance->lvl_fail();
  requestInterstitial();
}

// Returns false, with the stored index untouched, when there is no next level to enter; the
// callers then go home.
bool GameplayScript_Handler::goToNextLevel() {
  auto& store = prefs(*this);
  const std::int32_t selected = store.getInt(kSelectedLevel, 0);
  if (selected >= lastLevelIndex()) return false;
  // Without a scene for the next level the player goes home rather than into a level that the
  // stored index does not match.
  const std::string* scene = levelSceneName(engine(), selected + 1);
  if (!scene) {
    engine().log().error("GameplayScript_Handler: the level table names no scene for level " +
                         std::to_string(selected + 1) + "; going to the main menu");
    return false;
  }
  // Stored before the load, because the new scene's controller reads this key in start to choose
  // which level to spawn.
  store.setInt(kSelectedLevel, selected + 1);
  if (engine::SceneManager* scenes = engine::SceneManager::find(engine())) {
    scenes->loadScene(*scene);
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
  // Must run before goToNextLevel, which advances the stored selection that unlockStep compares.
  // With 3 selected and 3 unlocked, moving on first would compare 4 with 3 and leave level 4
  // locked. No win mark or reward is written for a skipped level.
  unlockStep();
  if (!goToNextLevel()) home();
  if (FirebaseAnalyticsGameFunctions::instance) FirebaseAnalyticsGameFunctions::instance->lvl_Selectbtn();
}

}  // namespace game
