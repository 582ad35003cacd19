// The one controller of a gameplay scene: picks and starts the level model, owns the gameplay
// buttons and the pause, loading, win and loss screens, sets the time scale, plays cut-scenes,
// and turns outcome reports into the win or loss sequence.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/TimelineAsset.h"
#include "engine/anim/TimelinePlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gameplay/LevelModel_Handler.h"

namespace engine {
class Input;
}  // namespace engine

namespace game {

// Why a level was lost, for the failed dialog to say.
enum class LossCause : std::uint8_t { None, Caught, TimeOut };

class GameplayScript_Handler : public engine::Component {
 public:
  static constexpr const char* kTypeName = "GameplayScript_Handler";
  static void describe(engine::TypeBuilder<GameplayScript_Handler>& t);

  // The gameplay scene that holds a level, from the engine's level table; nullptr when the table
  // has no such level (or there is no table).
  static const std::string* levelSceneName(const engine::Engine& e, std::int32_t levelIndex);

  static engine::Ref<GameplayScript_Handler> gsh;

  engine::Ref<engine::SceneObject> Environment;
  engine::Ref<engine::SceneObject> objDialoug;
  engine::Ref<engine::Text> objText;
  std::vector<engine::Ref<engine::SceneObject>> gpButtons;
  engine::Ref<engine::SceneObject> loadingScreen;
  float loadingScreenDisplayTime = 0.0f;
  engine::Ref<engine::Image> LoadingImage;
  bool Isloading = false;
  engine::Ref<engine::Text> loading_Text;
  engine::Ref<engine::SceneObject> pauseScreen;
  engine::Ref<engine::SceneObject> failedScreen;
  engine::Ref<engine::SceneObject> completeScreen;
  std::vector<engine::Ref<engine::SceneObject>> Levels;
  std::int32_t selectedLevel = 0;
  std::int32_t unlockedLevel = 0;
  engine::Ref<engine::SceneObject> skipCutScene;
  engine::Ref<engine::Text> totalCoinsEarned;
  engine::Ref<engine::Text> timerText;
  engine::Ref<LevelModel_Handler> currentLevelModel;
  engine::Ref<engine::SceneObject> rewardedAd;
  engine::Ref<engine::Image> spinnerImage;
  float timeToBeAlotedAfterRewardedVideo = 0.0f;
  engine::Ref<engine::SceneObject> timeBar;
  std::vector<engine::Ref<engine::SceneObject>> players;
  std::vector<engine::Ref<engine::SceneObject>> dummyPlayer;
  std::vector<engine::Ref<engine::SceneObject>> enemies;
  std::vector<engine::Ref<engine::SceneObject>> dummyEnemy;
  engine::Ref<engine::SceneObject> gameplayBtn;
  engine::Ref<engine::TimelinePlayer> timelinesManager;
  std::vector<std::shared_ptr<engine::TimelineAsset>> timelines;

  // The complete dialog's own parts (all optional): what this win paid ("+N"), the stars with
  // the line that says how they were earned, and what the last level shows instead of "next".
  // Left unset, each is found under `completeScreen` by its name in the gameplay template
  // ("Safe/CoinRow/Reward", "Safe/Stars/Star1".., "Safe/StarsCaption", "Safe/Next",
  // "Safe/LastLevelMessage", "Safe/Title").
  engine::Ref<engine::Text> rewardText;
  std::vector<engine::Ref<engine::SceneObject>> stars;
  engine::Ref<engine::SceneObject> starsRow;
  engine::Ref<engine::Text> starsCaption;
  engine::Ref<engine::SceneObject> nextButton;
  engine::Ref<engine::SceneObject> lastLevelMessage;
  engine::Ref<engine::Text> completeTitle;
  std::string lastLevelTitle = "GAME COMPLETE!";
  // The card behind the complete dialog ("Safe/Card"): without stars its top and the title come
  // down by the stars' band, so an untimed win shows no empty gap.
  engine::Ref<engine::RectTransform> completeCard;
  // The failed dialog's "How you were seen" button, shown only when a guard's sighting lost the
  // level (found under `failedScreen` as "Safe/Seen" when left unset).
  engine::Ref<engine::SceneObject> seenButton;

  // Stars of a win: a timed level earns three with at least half of its time left, two with at
  // least a quarter, else one; an untimed level has no clock to rate and earns none (the row is
  // hidden).
  static std::int32_t starsFor(bool timed, float timeLeft, float timeAloted);

  // --- lifecycle ------------------------------------------------------------------------------
  void awake() override;
  void start() override;
  // The level waits while the briefing is up; this notices it close.
  void update() override;
  // The back key opens the pause dialog.
  void afterUpdate() override;
  // The loading bar fills 0.003 per physics step while Isloading is set.
  void physicsUpdate() override;

  // --- level and objective --------------------------------------------------------------------
  void spawnLevel(std::int32_t temp);
  LevelModel_Handler* returnLevelModelHandler() const { return currentLevelModel.get(); }
  void ObjectiveDialoug();
  // The objective dialog of the level's start is up: nothing of the level runs yet.
  bool briefingOpen() const { return briefingOpen_; }
  bool paused() const { return paused_; }

  // --- buttons, cut-scenes, pause -------------------------------------------------------------
  void playButtonSound();
  // "Show" scales the gameplay button group to 1, "Hide" to 0; any other text does nothing.
  void GamePlayButton(const std::string& btn);
  // No text at all: nothing to do.
  void GamePlayButton() {}
  void playCutScene(std::shared_ptr<engine::TimelineAsset> cutSceneToPlay);
  void skipButtonPressed();
  void hideButtons();
  void showButtons();
  void pauseGameDialoug();
  void resumeGameplay();
  void restartGame();
  void home();
  engine::Routine LoadScene();
  engine::Routine loadingScreenHandler();

  // --- countdown ------------------------------------------------------------------------------
  void displayTimerScript();
  void VideoRewarded();

  // --- outcome --------------------------------------------------------------------------------
  void levelFail_CompleteStatusEvent(bool temp);
  // true: won, false: lost. Only the first report of a play counts.
  engine::Routine levelFail_CompleteStatus(bool temp);
  void levelCompleteDialoug();
  engine::Routine delayedTotalCoinAdder();
  void levelFailedDialoug();
  void next();
  void SkipLevel();

  bool outcomeDecided() const { return outcomeDecided_; }
  // A guard has seen the player: the chase and the kick that follow lose the level, so from here
  // no task completes and a win reported later is ignored.
  void playerSeen() { playerSeen_ = true; }
  bool wasPlayerSeen() const { return playerSeen_; }
  bool isLastLevel() const { return selectedLevel >= lastLevelIndex(); }
  // The cause of the loss that decides the outcome; a later report changes nothing.
  void setLossCause(LossCause cause);
  LossCause lossCause() const { return lossCause_; }
  // The countdown ran out and extra time was not taken: the level is lost for time.
  void levelTimedOut();

 private:
  void clickSound();
  void requestInterstitial();
  // Opens the level after the selected one when the last is not reached yet; true when it did.
  bool goToNextLevel();
  void unlockStep();
  // The unlock into a batch that the caller commits with the rest of its change.
  void unlockStep(engine::ProgressBatch& batch);
  void stopCountdown();
  void showWinDetails(std::int32_t reward);
  void findCompleteDialogParts();
  void fitCompleteCard(bool withStars);
  // The stars and their caption take this much of the complete card's height (design pixels).
  static constexpr float kStarsBand = 190.0f;
  struct CompleteLayout {
    float cardTop, titleBottom, titleTop;
  };
  std::optional<CompleteLayout> completeLayout_;
  std::int32_t lastLevelIndex() const { return static_cast<std::int32_t>(Levels.size()) - 1; }

  bool primaryObjectives = false;
  std::int32_t totalCoins = 0;
  bool outcomeDecided_ = false;
  bool playerSeen_ = false;
  const engine::Input* input_ = nullptr;  // resolved at start: the back key is read every frame
  LossCause lossCause_ = LossCause::None;
  bool briefingOpen_ = false;
  bool paused_ = false;
  bool failedShown_ = false;  // the failed dialog is up: the world creeps on behind it
  // Paused or briefed, the level holds still at time scale 0; else it runs at 1.
  void applyHold();
};

}  // namespace game
