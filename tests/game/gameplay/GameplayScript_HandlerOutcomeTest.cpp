// Level outcomes: the two-second wait, the dialogs, unlocking, the reward and its count-up, the
// next level's scene, skipping, and a level's outcome being decided only once.
#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "game/gameplay/LevelTable.h"

namespace game::testing {
namespace {

// Reports wins and losses to a running controller and follows the effects through dialogs, time
// scale, store and log. The first accepted report decides the outcome at once, while its dialog
// opens after two scaled seconds, which is 120 frames at scale 1. Tests therefore step 120 frames
// or more before they read dialogs, coins or unlocks. Store values are set before start(), and a
// test that stores no "SelectedLevel" plays level 0.
std::vector<LevelSetup> untimedLevels(int n) {
  return std::vector<LevelSetup>(static_cast<std::size_t>(n));
}

TEST(Outcome, LossOpensTheFailedDialogTwoScaledSecondsAfterTheReport) {
  GameplayScene s({.ads = true, .analytics = true});
  s.start();
  // The controller starts with the buttons hidden, so they are shown first to make the hiding
  // visible.
  for (auto* b : s.buttons) b->setActive(true);
  s.levels[0]->levelFailed();
  for (auto* b : s.buttons) EXPECT_FALSE(b->activeSelf()) << "buttons hide at once";
  // One frame short of 120, which pins the opening to the exact frame.
  s.frames(119);
  EXPECT_FALSE(s.failedScreen->activeSelf());
  s.frames(1);
  EXPECT_TRUE(s.failedScreen->activeSelf());
  EXPECT_FALSE(s.completeScreen->activeSelf());
  // The failed dialog slows the game to 0.01, while a pause stops it at 0.
  EXPECT_EQ(s.e.time().timeScale(), 0.01f);
  EXPECT_EQ(s.logCount("Analytics: level_failed_Fail_0"), 1);
  EXPECT_EQ(s.logCount("Ads: CallInterstitialAd"), 1);
}

TEST(Outcome, PauseDuringTheWaitHoldsTheRestUntilResumed) {
  GameplayScene s;
  s.start();
  s.levels[0]->levelFailed();
  s.frames(60);  // one of the two seconds
  s.controller->pauseGameDialoug();
  // At time scale 0 no scaled time passes, so however many frames run, one second of the wait is
  // still left.
  s.frames(6000);  // 100 s of real time
  EXPECT_FALSE(s.failedScreen->activeSelf());
  s.controller->resumeGameplay();
  // 60 + 58 = 118 frames of running time, just under the 120 needed. The next 4 make 122, which
  // leaves a little room around the pause and resume.
  s.frames(58);
  EXPECT_FALSE(s.failedScreen->activeSelf());
  s.frames(4);
  EXPECT_TRUE(s.failedScreen->activeSelf());
}

TEST(Outcome, WinKeepsTheTimeScaleAndReportsTheWin) {
  GameplayScene s({.ads = true, .analytics = true});
  s.store->setInt("SelectedLevel", 1);
  s.start();
  s.levels[1]->levelComplete();
  s.frames(120);
  EXPECT_TRUE(s.completeScreen->activeSelf());
  // Unlike a loss, a win leaves the game at full speed.
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
  EXPECT_EQ(s.logCount("Analytics: level_completed_Success_1"), 1);
  EXPECT_EQ(s.logCount("Ads: CallInterstitialAd"), 1);
}

struct UnlockCase {
  const char* name;
  int selected;
  // Index of the highest open level, not a number of levels: 0 means that level 0 alone is open.
  int unlockedBefore;
  int unlockedAfter;
};

class WinUnlocks : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(WinUnlocks, OnlyAWinOfTheHighestOpenLevelOpensTheNext) {
  // The rewards follow 100 + 10 * level, the formula used in the balance check below. A win of
  // level 3 gives 1000 + 130 = 1130.
  GameplayScene s({.levels = untimedLevels(6), .coins = true, .rewards = {100, 110, 120, 130, 140, 150}});
  s.store->setInt("SelectedLevel", GetParam().selected);
  s.store->setInt("TotalLevelsUnlocked", GetParam().unlockedBefore);
  s.store->setInt("TotalCoinsEarned", 1000);
  s.start();
  s.levels[static_cast<std::size_t>(GetParam().selected)]->levelComplete();
  s.frames(120);
  ASSERT_TRUE(s.completeScreen->activeSelf());
  EXPECT_EQ(s.store->getInt("TotalLevelsUnlocked", 0), GetParam().unlockedAfter);
  // The controller's own copy must move together with the stored value.
  EXPECT_EQ(s.controller->unlockedLevel, GetParam().unlockedAfter);
  EXPECT_EQ(s.store->getInt("TotalCoinsEarned", 0), 1000 + 100 + 10 * GetParam().selected)
      << "every win pays";
}

// Level 0 with 0 open gives 1. Level 3 with 5 open is a replay and changes nothing. Level 5 is the
// last of six, so there is no index 6 to open.
INSTANTIATE_TEST_SUITE_P(Rules, WinUnlocks,
                         ::testing::Values(UnlockCase{"first_win_of_level_0", 0, 0, 1},
                                           UnlockCase{"replay_of_an_earlier_level", 3, 5, 5},
                                           UnlockCase{"last_level", 5, 5, 5}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Reward, CountUpRunsInStepsOf25AndEndsOnTheExactBalance) {
  // 10000 first-run coins plus a reward of 130: the old count-up stopped at 10125.
  GameplayScene s({.coins = true, .rewards = {130, 0, 0}});
  s.store->setInt("TotalCoinsEarned", 10000);
  s.start();
  s.levels[0]->levelComplete();
  s.frames(120);
  ASSERT_TRUE(s.completeScreen->activeSelf());
  // The full balance is stored before the label has finished counting, so leaving the dialog early
  // costs no coins.
  EXPECT_EQ(s.store->getInt("TotalCoinsEarned", 0), 10130);
  std::vector<std::string> shown;
  for (int i = 0; i < 500; ++i) {
    s.frames(1);
    // Records a text when it differs from the last one, so the result does not depend on how many
    // frames each step stays on screen.
    if (shown.empty() || shown.back() != s.coinsText->text) shown.push_back(s.coinsText->text);
  }
  // 10125 / 25 = 405, so the steps from 0 to 10125 give 406 texts, and the final 10130 makes 407.
  ASSERT_EQ(shown.size(), 407u);  // 0, 25, ..., 10125, then the balance
  // The last entry is left out because 10130 is not a multiple of 25.
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) ASSERT_EQ(shown[i], std::to_string(25 * i));
  EXPECT_EQ(shown.back(), "10130");
}

TEST(Reward, BalanceOnAStepOf25IsShownOnceAtTheEnd) {
  GameplayScene s({.coins = true, .rewards = {100, 0, 0}});
  s.store->setInt("TotalCoinsEarned", 0);
  s.start();
  s.levels[0]->levelComplete();
  s.frames(120);
  std::vector<std::string> shown;
  for (int i = 0; i < 20; ++i) {
    s.frames(1);
    if (shown.empty() || shown.back() != s.coinsText->text) shown.push_back(s.coinsText->text);
  }
  // 100 is four steps of 25, so the last step already lands on the balance and no shorter closing
  // step follows.
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "25", "50", "75", "100"}));
}

TEST(Reward, ZeroBalanceLeavesTheLabelAsTheSceneSetIt) {
  GameplayScene s({.coins = true, .rewards = {0, 0, 0}});
  s.start();
  s.levels[0]->levelComplete();
  // 120 frames for the wait and 80 more, in which a count-up would have changed the label.
  s.frames(200);
  EXPECT_TRUE(s.completeScreen->activeSelf());
  EXPECT_EQ(s.coinsText->text, "set by the scene");
}

TEST(Reward, WithoutCoinStoreTheWinStillUnlocksAndReports) {
  GameplayScene s({.analytics = true});
  s.start();
  s.levels[0]->levelComplete();
  s.frames(200);
  EXPECT_EQ(s.store->getInt("TotalLevelsUnlocked", 0), 1);
  // hasKey tells a missing entry from a stored 0, which getInt with a default of 0 cannot do.
  // Without a coin store the key must not even be created.
  EXPECT_FALSE(s.store->hasKey("TotalCoinsEarned"));
  EXPECT_EQ(s.coinsText->text, "set by the scene");
  EXPECT_EQ(s.logCount("Analytics: level_completed_Success_0"), 1);
}

TEST(SceneRule, TheLevelTableNamesEachLevelsSceneAndNothingPastItsEnds) {
  // levelSceneName is static and reads the table through the engine, so a bare engine without
  // scene or controller is enough.
  engine::Engine e;
  EXPECT_EQ(GameplayScript_Handler::levelSceneName(e, 0), nullptr) << "no table, no scene";
  LevelTable::install(e, LevelTable::parse(R"({"levels": [{"scene": "Yard", "reward": 1},
      {"scene": "Dock", "reward": 2}, {"scene": "Yard", "reward": 3}]})",
                                           "test table"));
  // The table has levels 0 to 2, so -1 and 3 are the first indices outside it on either side.
  const std::pair<int, const char*> cases[] = {
      {-1, nullptr}, {0, "Yard"}, {1, "Dock"}, {2, "Yard"}, {3, nullptr}};
  for (const auto& [level, scene] : cases) {
    const std::string* got = GameplayScript_Handler::levelSceneName(e, level);
    if (scene) {
      ASSERT_NE(got, nullptr) << "level " << level;
      EXPECT_EQ(*got, scene) << "level " << level;
    } else {
      EXPECT_EQ(got, nullptr) << "level " << level;
    }
  }
}

struct NextCase {
  const char* name;
  bool skip;  // SkipLevel instead of next
  int selected;
  int unlocked;
  const char* scene;  // where the player ends up
  int selectedAfter;
  int unlockedAfter;
};

class NextLevel : public ::testing::TestWithParam<NextCase> {};

TEST_P(NextLevel, StoresTheNextIndexAndLoadsItsScene) {
  const NextCase& c = GetParam();
  // Nine levels make 8 the last index. The fixture's table has 13 rows, so going home after level
  // 8 shows that the levels in the scene set the end, not the table.
  GameplayScene s(
      {.levels = untimedLevels(9), .sound = true, .ads = true, .analytics = true, .sceneList = true});
  s.store->setInt("SelectedLevel", c.selected);
  s.store->setInt("TotalLevelsUnlocked", c.unlocked);
  s.start();
  // Opens the dialog directly, without the two-second wait, and puts the time scale at 0.01, which
  // the skip cases expect to find unchanged.
  s.controller->levelFailedDialoug();
  // Clicks and ads are counted from here, so whatever opening the dialog caused is not charged to
  // the call under test.
  const auto clicksBefore = s.sfxSource->playCount();
  const int adsBefore = s.logCount("Ads: CallInterstitialAd");
  if (c.skip) {
    s.controller->SkipLevel();
  } else {
    s.controller->next();
  }
  // No frame has run yet: the new index must be in the store before the next scene starts and
  // reads it.
  EXPECT_EQ(s.store->getInt("SelectedLevel", 0), c.selectedAfter);
  EXPECT_EQ(s.store->getInt("TotalLevelsUnlocked", 0), c.unlockedAfter);
  // On the last level the index stays at 8, and that index is still reported once.
  EXPECT_EQ(s.logCount("Analytics: level_started_LevelSelection_" + std::to_string(c.selectedAfter)), 1);
  const bool home = std::string(c.scene) == "MainMenu";
  if (c.skip) {
    EXPECT_EQ(s.e.time().timeScale(), home ? 1.0f : 0.01f)
        << "a skip leaves the time scale to the next scene";
    EXPECT_EQ(s.logCount("Ads: CallInterstitialAd"), adsBefore);
    // Skipping makes no click of its own; the one counted on the way home comes from going home.
    EXPECT_EQ(s.sfxSource->playCount(), clicksBefore + (home ? 1u : 0u));
  } else {
    EXPECT_EQ(s.e.time().timeScale(), 1.0f);
    EXPECT_EQ(s.logCount("Ads: CallInterstitialAd"), adsBefore + 1);
    // From the last level, `next` clicks once and going home clicks again, hence 2.
    EXPECT_EQ(s.sfxSource->playCount(), clicksBefore + (home ? 2u : 1u));
  }
  // An immediate load switches at the end of this frame; the menu loads in the background.
  s.frames(home ? 3 : 1);
  EXPECT_EQ(s.scenes().activeSceneName(), c.scene);
  EXPECT_NE(s.e.find("Marker"), nullptr) << "the scene came from its file";
}

// Table rows 0 to 6 name "Level 3" and row 7 names "Level 2", so moving from 6 to 7 is where the
// scene changes. Skipping from 3 with 3 open unlocks 4, while skipping from 2 with 5 open leaves
// 5.
INSTANTIATE_TEST_SUITE_P(
    Choices, NextLevel,
    ::testing::Values(NextCase{"next_from_5_stays_in_Level_3", false, 5, 8, "Level 3", 6, 8},
                      NextCase{"next_from_6_goes_to_Level_2", false, 6, 8, "Level 2", 7, 8},
                      NextCase{"next_from_the_last_level_goes_home", false, 8, 8, "MainMenu", 8, 8},
                      NextCase{"skip_from_the_highest_open_level_unlocks", true, 3, 3, "Level 3", 4, 4},
                      NextCase{"skip_from_an_earlier_level_unlocks_nothing", true, 2, 5, "Level 3", 3, 5},
                      NextCase{"skip_from_6_goes_to_Level_2", true, 6, 6, "Level 2", 7, 7},
                      NextCase{"skip_from_the_last_level_goes_home", true, 8, 8, "MainMenu", 8, 8}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(OutcomeOnce, LossAfterAWinIsIgnoredAndLogged) {
  GameplayScene s({.coins = true, .rewards = {100, 0, 0}, .analytics = true});
  s.store->setInt("TotalCoinsEarned", 500);
  s.start();
  s.levels[0]->levelComplete();
  // Half a second into the wait: the win is decided but its dialog is not open yet, the moment
  // when a loss could still slip in.
  s.frames(30);
  s.levels[0]->levelFailed();
  EXPECT_EQ(s.logCount("a later loss report is ignored"), 1);
  s.frames(200);
  EXPECT_TRUE(s.completeScreen->activeSelf());
  EXPECT_FALSE(s.failedScreen->activeSelf());
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
  // An ignored report must not reach analytics either.
  EXPECT_EQ(s.logCount("Analytics: level_failed_Fail_0"), 0);
}

TEST(OutcomeOnce, LevelWonTwicePaysOnce) {
  GameplayScene s({.coins = true, .rewards = {100, 0, 0}});
  s.store->setInt("TotalCoinsEarned", 500);
  s.start();
  s.levels[0]->levelComplete();
  s.levels[0]->levelComplete();
  s.frames(150);
  // 500 + 100 = 600; paying both reports would give 700.
  EXPECT_EQ(s.store->getInt("TotalCoinsEarned", 0), 600);
  EXPECT_EQ(s.logCount("a later win report is ignored"), 1);
}

TEST(OutcomeOnce, CaughtSequenceAfterAWinIsIgnored) {
  GameplayScene s;
  s.start();
  s.levels[0]->levelComplete();
  s.controller->setLossCause(LossCause::Caught);
  // Starts the outcome routine itself instead of going through the level model, so this entry must
  // respect an earlier outcome too.
  s.controller->startRoutine(s.controller->levelFail_CompleteStatus(false));
  s.frames(150);
  EXPECT_TRUE(s.completeScreen->activeSelf());
  EXPECT_FALSE(s.failedScreen->activeSelf());
  // Every report is a debug line, the ignored one too.
  EXPECT_EQ(s.logCount("GameplayScript_Handler: outcome report: win of level 0"), 1);
  EXPECT_EQ(s.logCount("GameplayScript_Handler: outcome report: loss of level 0, already decided"), 1)
      << "the cause of a loss after the outcome is decided is not taken";
}

// Seen is lost: the win of a task finished while the guard runs at the player neither shows nor
// pays, and the kick's loss that follows opens the failed dialog.
TEST(OutcomeOnce, AWinReportedAfterThePlayerWasSeenIsIgnoredAndTheKickLoses) {
  GameplayScene s({.coins = true, .rewards = {100, 0, 0}});
  s.store->setInt("TotalCoinsEarned", 500);
  s.start();
  s.controller->playerSeen();
  s.levels[0]->levelComplete();
  // Longer than the 120-frame wait, so a win that had been accepted would be showing by now.
  s.frames(150);
  EXPECT_EQ(s.logCount("GameplayScript_Handler: the player was seen; a win reported after it is ignored"), 1);
  EXPECT_FALSE(s.completeScreen->activeSelf());
  EXPECT_EQ(s.store->getInt("TotalCoinsEarned", 0), 500);
  // The ignored win must leave the outcome open; otherwise the loss reported below would be
  // rejected as well.
  EXPECT_FALSE(s.controller->outcomeDecided());
  // The cause is set before the report it belongs to.
  s.controller->setLossCause(LossCause::Caught);
  s.levels[0]->levelFailed();
  s.frames(150);
  EXPECT_TRUE(s.failedScreen->activeSelf());
  EXPECT_FALSE(s.completeScreen->activeSelf());
}

TEST(OutcomeOnce, DecidingTheOutcomeStopsTheCountdown) {
  GameplayScene s({.levels = {{.isTimeOn = true, .timeAloted = 3.0f}}});
  s.start();
  // Half a second of the 3 s countdown, so it is well under way when the win stops it.
  s.frames(30);
  s.levels[0]->levelComplete();
  s.frames(2);  // the step already waiting writes once more
  const std::string frozen = s.timerText->text;
  const float left = s.timer(0).time;
  s.frames(600);  // far past the end of the 3 s countdown
  EXPECT_EQ(s.timerText->text, frozen);
  // An exact float comparison is right here: the value must not have been written again at all.
  EXPECT_EQ(s.timer(0).time, left);
  EXPECT_FALSE(s.rewardedAd->activeSelf()) << "no extra-time offer after a win";
  EXPECT_TRUE(s.completeScreen->activeSelf());
  EXPECT_FALSE(s.failedScreen->activeSelf()) << "a won level is never lost by time";
}

}  // namespace
}  // namespace game::testing
