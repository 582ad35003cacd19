// The gameplay controller: creation and start, the level spawn, the objective, the gameplay
// button group, pause and resume, the back key, the loading bar, restart and the way home.
#include "game/gameplay/GameplayScript_Handler.h"

#include <gtest/gtest.h>

#include "GameplayFixture.h"

namespace game::testing {
namespace {

// Drives a GameplayScript_Handler through its public methods, the back key and event lists, and
// checks scene objects, time scale, store, sound plays and log lines. Tests that change fields or
// add components call build(), make the change and then activate(), because the controller acts on
// its fields from activation on; the rest use start(). Tests that load another scene ask for the
// scene list, and must treat the fixture's object pointers as dead once the old scene has gone.
TEST(GameplayStart, CreationShowsTheEnvironmentSetsTimeScaleAndHidesTheButtons) {
  GameplayScene s;
  s.build();
  s.e.time().setTimeScale(0.01f);  // as a paused scene would leave it
  s.activate();
  EXPECT_TRUE(s.environment->activeSelf());
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
  EXPECT_EQ(GameplayScript_Handler::gsh.get(), s.controller);
  for (auto* b : s.buttons) EXPECT_FALSE(b->activeSelf()) << b->name();
}

TEST(GameplayStart, SecondControllerInTheSceneIsNotRegisteredAndStays) {
  GameplayScene s;
  s.start();
  // Created after the first controller has registered, so `gsh` must keep pointing at the first.
  auto& second = s.e.createObject("SecondController").addComponent<GameplayScript_Handler>();
  s.frames(1);
  EXPECT_EQ(GameplayScript_Handler::gsh.get(), s.controller);
  EXPECT_TRUE(second.alive());
}

struct SpawnCase {
  const char* name;
  int storedLevel;  // -1: "SelectedLevel" absent
  int expectedLevel;
};

class LevelSpawn : public ::testing::TestWithParam<SpawnCase> {};

TEST_P(LevelSpawn, ActivatesTheStoredLevelAndShowsItsObjective) {
  GameplayScene s({.briefing = true});
  // A negative value leaves the key out of the store, which must behave like a stored 0.
  if (GetParam().storedLevel >= 0) s.store->setInt("SelectedLevel", GetParam().storedLevel);
  s.start();
  const int want = GetParam().expectedLevel;
  for (int i = 0; i < static_cast<int>(s.levels.size()); ++i)
    EXPECT_EQ(s.levels[static_cast<std::size_t>(i)]->object().activeSelf(), i == want) << "level " << i;
  // The returned model must be the one under the activated root; both follow from the same index.
  EXPECT_EQ(s.controller->returnLevelModelHandler(), s.levels[static_cast<std::size_t>(want)]);
  EXPECT_EQ(s.controller->selectedLevel, want);
  EXPECT_TRUE(s.objDialog->activeSelf());
  EXPECT_EQ(s.objText->text, "Objective of level " + std::to_string(want));
  EXPECT_EQ(s.store->getInt("ComingFromGP", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelSpawn,
                         ::testing::Values(SpawnCase{"absent", -1, 0}, SpawnCase{"first", 0, 0},
                                           SpawnCase{"last", 2, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

// The camera previews `enemies` entry 0 at the start; levels that share a scene each preview
// their own first guard. A level without guards leaves the scene's entry.
TEST(GameplayStart, TheStartedLevelsFirstGuardIsTheOneTheCameraPreviews) {
  GameplayScene s;
  s.store->setInt("SelectedLevel", 1);
  s.build();
  auto& sceneGuard = s.e.createObject("SceneGuard", s.environment);
  s.controller->enemies = {&sceneGuard};
  auto& guards = s.e.createObject("Guards", &s.levels[1]->object());
  auto& first = s.e.createObject("Guard1", &guards);
  s.e.createObject("Guard2", &guards);
  // `enemies` on the level model is the parent object; the guard the controller takes from it is
  // its first child.
  s.levels[1]->enemies = &guards;
  s.activate();
  s.frames(1);
  // The size stays 1 because the scene's entry is replaced, not joined by a second one.
  ASSERT_EQ(s.controller->enemies.size(), 1u);
  EXPECT_EQ(s.controller->enemies.front().get(), &first);

  GameplayScene other;
  // Level 2 is given no `enemies` object, so the controller must not clear the entry the scene
  // supplied.
  other.store->setInt("SelectedLevel", 2);
  other.build();
  auto& kept = other.e.createObject("SceneGuard", other.environment);
  other.controller->enemies = {&kept};
  other.activate();
  other.frames(1);
  EXPECT_EQ(other.controller->enemies.front().get(), &kept);
}

TEST(GameplayStart, StartCopiesTheUnlockedLevel) {
  GameplayScene s;
  s.store->setInt("TotalLevelsUnlocked", 2);
  s.start();
  EXPECT_EQ(s.controller->unlockedLevel, 2);
}

TEST(ObjectiveDialoug, SecondCallInTheSameSceneChangesNothing) {
  GameplayScene s({.briefing = true});
  s.start();
  // start() has already made the first call. Closing the dialog and changing the text by hand
  // makes anything the second call does visible.
  s.objDialog->setActive(false);
  s.objText->text = "closed";
  s.controller->ObjectiveDialoug();
  EXPECT_FALSE(s.objDialog->activeSelf());
  EXPECT_EQ(s.objText->text, "closed");
}

struct ButtonCase {
  const char* name;
  const char* text;  // nullptr: no text at all
  float scaleFromShown;
  float scaleFromHidden;
};

class GamePlayButtonTexts : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(GamePlayButtonTexts, OnlyExactShowAndHideScaleTheGroup) {
  GameplayScene s;
  s.start();
  // Both starting scales are needed. From 1 alone, a text that does nothing would look like
  // "Show"; from 0 alone, it would look like "Hide".
  for (float initial : {1.0f, 0.0f}) {
    s.gameplayBtn->transform().setLocalScale(engine::Vec3(initial));
    if (GetParam().text) {
      s.controller->GamePlayButton(GetParam().text);
    } else {
      s.controller->GamePlayButton();
    }
    const float want = initial == 1.0f ? GetParam().scaleFromShown : GetParam().scaleFromHidden;
    EXPECT_EQ(s.gameplayBtn->transform().localScale(), engine::Vec3(want))
        << "starting from scale " << initial;
    // The group is hidden by its scale, so the object itself stays active even at scale 0.
    EXPECT_TRUE(s.gameplayBtn->activeSelf());
  }
}

// The match is case-sensitive: "show" and "HIDE" keep the scale as it was, just as an empty or
// absent text does.
INSTANTIATE_TEST_SUITE_P(Texts, GamePlayButtonTexts,
                         ::testing::Values(ButtonCase{"Show", "Show", 1, 1}, ButtonCase{"Hide", "Hide", 0, 0},
                                           ButtonCase{"lower_show", "show", 1, 0},
                                           ButtonCase{"upper_HIDE", "HIDE", 1, 0},
                                           ButtonCase{"empty", "", 1, 0},
                                           ButtonCase{"absent", nullptr, 1, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(GamePlayButton, ReachableFromAnEventListWithOrWithoutText) {
  GameplayScene s;
  s.start();
  engine::EventList list;
  // add() reports whether it could bind the call, so a method that is not registered under this
  // name stops the test here.
  ASSERT_TRUE(
      list.add(s.controller->object(), "GameplayScript_Handler", "GamePlayButton", std::string("Hide")));
  ASSERT_TRUE(list.add(s.controller->object(), "GameplayScript_Handler", "GamePlayButton"));
  list.invoke();
  // "Hide" sets the scale to 0 and the call without text changes nothing, so the result is 0.
  EXPECT_EQ(s.gameplayBtn->transform().localScale(), engine::Vec3(0.0f));
}

TEST(Pause, PauseAndResumeSetTheTimeScale) {
  GameplayScene s({.sound = true, .ads = true});
  s.start();
  s.controller->pauseGameDialoug();
  EXPECT_TRUE(s.pauseScreen->activeSelf());
  EXPECT_EQ(s.e.time().timeScale(), 0.0f);
  EXPECT_EQ(s.logCount("Ads: CallInterstitialAd"), 1);
  // Pausing plays one click and resuming plays the second, counted below.
  EXPECT_EQ(s.sfxSource->playCount(), 1u);
  s.controller->resumeGameplay();
  EXPECT_FALSE(s.pauseScreen->activeSelf());
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
  EXPECT_EQ(s.sfxSource->playCount(), 2u);
}

TEST(Pause, BackKeyTwiceOpensThePauseOnceButClicksAndAsksForAnAdTwice) {
  GameplayScene s({.sound = true, .ads = true});
  s.start();
  auto& input = engine::Input::of(s.e);
  for (int press = 0; press < 2; ++press) {
    // Press and release each get a frame of their own, so the second round counts as a new press
    // and not as a held key.
    input.queueKey(engine::Key::Escape, true);
    s.frames(1);
    input.queueKey(engine::Key::Escape, false);
    s.frames(1);
  }
  EXPECT_TRUE(s.pauseScreen->activeSelf());
  // The second press does not resume the game: the pause stays open and time stays stopped.
  EXPECT_EQ(s.e.time().timeScale(), 0.0f);
  EXPECT_EQ(s.sfxSource->playCount(), 2u);
  EXPECT_EQ(s.logCount("Ads: CallInterstitialAd"), 2);
}

TEST(Pause, WithoutSoundManagerOrAdsEverythingElseStillHappens) {
  GameplayScene s;
  s.start();
  s.controller->pauseGameDialoug();
  EXPECT_TRUE(s.pauseScreen->activeSelf());
  EXPECT_EQ(s.e.time().timeScale(), 0.0f);
}

// Counts physics steps alongside the controller.
class StepCounter : public engine::Component {
 public:
  static constexpr const char* kTypeName = "StepCounter";
  // Nothing to describe, as the component is added in code and has no fields to be read from a
  // scene file.
  static void describe(engine::TypeBuilder<StepCounter>&) {}
  void physicsUpdate() override { ++steps; }
  int steps = 0;
};

TEST(LoadingBar, FillsInExactly334PhysicsStepsThenClearsTheFlag) {
  GameplayScene s({.isLoading = true});
  s.build();
  // Added before activation, so it counts from the first physics step, as the loading bar does.
  // The loops below wait on this count because a frame need not hold exactly one physics step.
  auto& counter = s.controller->object().addComponent<StepCounter>();
  s.activate();
  while (counter.steps < 333) s.frames(1);
  EXPECT_LT(s.loadingImage->fillAmount(), 1.0f);
  EXPECT_TRUE(s.controller->Isloading);
  while (counter.steps < 334) s.frames(1);
  // Compared exactly: the bar must end at 1 and not a little above or below it.
  EXPECT_EQ(s.loadingImage->fillAmount(), 1.0f);
  EXPECT_FALSE(s.controller->Isloading);
}

TEST(LoadingBar, StaysStillWhileTheFlagIsOff) {
  GameplayScene s;
  s.start();
  s.frames(30);
  EXPECT_EQ(s.loadingImage->fillAmount(), 0.0f);
}

TEST(LoadingScreenHandler, ShowsTheOverlayForItsDisplayTime) {
  GameplayScene s;
  s.build();
  // 0.5 s is 30 frames: the overlay must still be there after 29 and be gone after the next one.
  s.controller->loadingScreenDisplayTime = 0.5f;
  s.activate();
  s.frames(1);
  s.controller->startRoutine("loadingScreenHandler");
  // No frame has run since the routine was started, so it must show the overlay at once, before
  // its first wait.
  EXPECT_TRUE(s.loadingScreen->activeSelf());
  s.frames(29);
  EXPECT_TRUE(s.loadingScreen->activeSelf());
  s.frames(1);
  EXPECT_FALSE(s.loadingScreen->activeSelf());
}

TEST(Restart, ReloadsTheSceneShowingWholePercentagesAndRunsAtFullSpeed) {
  GameplayScene s({.sceneList = true});
  s.start();
  // Leaves the time scale at 0, so the check after the restart proves that the restart set it back
  // to 1.
  s.controller->pauseGameDialoug();
  s.controller->restartGame();
  EXPECT_TRUE(s.loadingScreen->activeSelf());
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
  // The first sample is taken before any frame, to catch the "0%" the load starts from.
  std::vector<std::string> shown{s.loadingText->text};
  std::vector<float> fills{s.loadingImage->fillAmount()};
  // The Ref turns false when the label is destroyed with its scene. The raw pointer would give no
  // sign of that.
  engine::Ref<engine::Text> text(s.loadingText);
  for (int i = 0; i < 10 && text; ++i) {
    s.frames(1);
    // Checked again after the step, since the step itself may have replaced the scene. The image
    // belongs to the same scene, so this check covers it too.
    if (text) {
      shown.push_back(text->text);
      fills.push_back(s.loadingImage->fillAmount());
    }
  }
  EXPECT_FALSE(text) << "the old scene is gone";
  EXPECT_EQ(s.scenes().activeSceneName(), "Level 3");
  EXPECT_NE(s.e.find("Marker"), nullptr);
  // The bar follows the load's progress and the text is its whole percentage.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.front(), "0%");
  bool between = false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The cast drops the fraction: a fill of 0.999 reads "99%", so "100%" appears only with a full
    // bar.
    EXPECT_EQ(shown[i], std::to_string(static_cast<int>(fills[i] * 100.0f)) + "%");
    if (i > 0) {
      // Progress may stand still between two frames but must not go back.
      EXPECT_GE(fills[i], fills[i - 1]);
    }
    between = between || (fills[i] > 0.0f && fills[i] < 1.0f);
  }
  EXPECT_TRUE(between) << "no progress was shown between 0 and 100";
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
}

TEST(Restart, WithoutLoadingImageThePercentageStillRuns) {
  GameplayScene s({.sceneList = true});
  s.build();
  // Cleared before activation, so the controller runs without the image from the start. The
  // percentage must not depend on it.
  s.controller->LoadingImage.reset();
  s.activate();
  s.frames(1);
  s.controller->restartGame();
  s.frames(2);
  EXPECT_NE(s.loadingText->text, "0%");
  EXPECT_EQ(s.loadingText->text.back(), '%');
}

TEST(Home, LoadsTheMainMenuInTheBackgroundAtFullSpeed) {
  GameplayScene s({.sound = true, .sceneList = true});
  s.start();
  s.controller->pauseGameDialoug();
  s.controller->home();
  EXPECT_TRUE(s.loadingScreen->activeSelf());
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
  // One click from the pause and one from going home.
  EXPECT_EQ(s.sfxSource->playCount(), 2u);
  // The menu loads in the background, so it needs a few frames; an immediate load would switch at
  // the end of the first.
  s.frames(3);
  EXPECT_EQ(s.scenes().activeSceneName(), "MainMenu");
  EXPECT_EQ(s.scenes().activeSceneIndex(), 1);
  // `gsh` is static and outlives the scene, so it has to become empty by itself when the
  // controller is destroyed.
  EXPECT_FALSE(GameplayScript_Handler::gsh) << "the controller went with its scene";
}

TEST(CutScene, PlaysTheGivenTimelineFromItsStart) {
  GameplayScene s;
  s.build();
  // The scene is named explicitly because it is not active yet at this point.
  auto& director = s.e.createObject(s.controller->object().scene(), "Director");
  auto& player = director.addComponent<engine::TimelinePlayer>();
  s.controller->timelinesManager = &player;
  s.activate();
  s.frames(1);
  auto cut = std::make_shared<engine::TimelineAsset>("intro", 1.0);
  // Environment is off until 0.5 s on this timeline.
  cut->addActivation({"Environment", {{0.5, 1.0}}});
  s.controller->playCutScene(cut);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(player.playableAsset, cut);
  // The controller showed the environment at creation, so finding it hidden before any frame has
  // run means the timeline's state at time 0 was applied at once.
  EXPECT_FALSE(s.environment->activeSelf());
  // 30 frames are 0.5 s, the moment the activation begins.
  s.frames(30);
  EXPECT_TRUE(s.environment->activeSelf());
}

}  // namespace
}  // namespace game::testing
