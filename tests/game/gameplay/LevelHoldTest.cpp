// Paused is paused and the briefing costs no time: while the pause dialog or the level's
// objective dialog is open nothing of the level advances (the countdown, the task, the
// extra-time offer's indicator, the outcome's wait), and the level runs on when both are closed.
#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "game/gameplay/TaskBar.h"

namespace game::testing {
namespace {

// Steps a level frame by frame, 60 frames to a second of game time, and compares values read
// before a hold with the same values after it. What the tests share is the time scale: 0 while a
// dialog holds the level, and back to what it was once the last hold is lifted. Their scene mostly
// comes from this helper, which sets up one timed level with or without the briefing dialog.
SceneSetup timedLevel(float seconds, bool briefing) {
  SceneSetup setup;
  setup.levels = {{.isTimeOn = true, .timeAloted = seconds}};
  setup.briefing = briefing;
  return setup;
}

// The 125 s show as 02:05, two minutes and five seconds. The 60 * 30 frames are 30 s of stepping,
// and the comparison is exact because not even one frame may be taken off the timer.
TEST(Briefing, TheCountdownWaitsUntilTheObjectiveDialogCloses) {
  GameplayScene s(timedLevel(125.0f, true));
  s.start();
  ASSERT_TRUE(s.controller->briefingOpen());
  EXPECT_EQ(s.timerText->text, "Time Left: 02:05") << "the whole time shows while the player reads";
  const float before = s.timer(0).time;
  s.frames(60 * 30);
  EXPECT_EQ(s.timer(0).time, before) << "half a minute of reading costs nothing";
  EXPECT_EQ(s.e.time().timeScale(), 0.0f);

  // The dialog is closed directly on its object, so the test gives the controller one frame to
  // take notice before it asks about the briefing and the time scale. That extra frame still fits
  // the 0.05 s tolerance below: 61 frames are about 1.017 s.
  s.objDialog->setActive(false);  // tap to start
  s.frames(1);
  EXPECT_FALSE(s.controller->briefingOpen());
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
  s.frames(60);
  EXPECT_NEAR(s.timer(0).time, before - 1.0f, 0.05f);
}

// Two holds overlap here. Ending the pause must not lift the briefing's hold, so the scale stays 0
// until the objective dialog is closed as well.
TEST(Briefing, AResumeWhileTheBriefingIsStillOpenKeepsTheLevelWaiting) {
  GameplayScene s(timedLevel(125.0f, true));
  s.start();
  s.controller->pauseGameDialoug();
  s.controller->resumeGameplay();
  EXPECT_EQ(s.e.time().timeScale(), 0.0f);
  s.objDialog->setActive(false);
  s.frames(1);
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
}

TEST(Briefing, ALevelWithoutAnObjectiveDialogRunsFromTheFirstFrame) {
  GameplayScene s(timedLevel(125.0f, false));
  s.start();
  EXPECT_FALSE(s.controller->briefingOpen());
  EXPECT_EQ(s.e.time().timeScale(), 1.0f);
}

TEST(Pause, TheCountdownStandsStillForSixMinutesOfPause) {
  GameplayScene s(timedLevel(125.0f, false));
  s.start();
  s.frames(60);
  s.controller->pauseGameDialoug();
  const float before = s.timer(0).time;
  // Held as a copy: a reference would follow the label and compare the text with itself.
  const std::string shown = s.timerText->text;
  s.frames(60 * 60 * 6);
  EXPECT_EQ(s.timer(0).time, before);
  EXPECT_EQ(s.timerText->text, shown);
  s.controller->resumeGameplay();
  s.frames(60);
  EXPECT_NEAR(s.timer(0).time, before - 1.0f, 0.05f);
}

TEST(Pause, ARunningTaskKeepsItsFillAndFinishesAfterTheResume) {
  GameplayScene s;
  s.start();
  auto& panel = s.e.createObject("TaskPanel");
  auto& bar = s.e.createObject("Bar", &panel).addComponent<engine::Image>();
  bar.setFillAmount(0.0f);
  auto& task = s.e.createObject("Task").addComponent<TaskBar>();
  task.LoadingBar = &bar;
  task.loadingPanel = &panel;
  s.frames(1);
  task.Task();
  s.frames(60);
  s.controller->pauseGameDialoug();
  const float fill = bar.fillAmount();
  s.frames(6000);
  EXPECT_EQ(bar.fillAmount(), fill);
  EXPECT_TRUE(task.isLoading);
  s.controller->resumeGameplay();
  // 60 frames before the pause and 92 after it make 152, just over the 150 frames that 2.5 s take.
  s.frames(92);
  EXPECT_FALSE(task.isLoading) << "the rest of its 2.5 s after the resume";
}

TEST(Pause, TheExtraTimeOfferDoesNotRunOutBehindThePause) {
  GameplayScene s(timedLevel(1.0f, false));
  s.start();
  s.frames(40);
  ASSERT_TRUE(s.rewardedAd->activeSelf()) << "the offer is up";
  s.frames(10);
  s.controller->pauseGameDialoug();
  const float fill = s.spinner->fillAmount();
  s.frames(3000);
  EXPECT_EQ(s.spinner->fillAmount(), fill);
  EXPECT_FALSE(s.controller->outcomeDecided());
  s.controller->resumeGameplay();
  s.frames(260);
  EXPECT_TRUE(s.controller->outcomeDecided()) << "the offer runs out once the game runs again";
}

TEST(Pause, AResumeOverTheFailedDialogGivesBackItsCreepNotFullSpeed) {
  GameplayScene s(timedLevel(125.0f, false));
  s.start();
  s.controller->levelFailedDialoug();
  const float creep = s.e.time().timeScale();
  // The creep has to lie strictly between 0 and 1, or a resume that sets full speed, or one that
  // leaves the game stopped, could pass for one that restores it.
  ASSERT_GT(creep, 0.0f);
  ASSERT_LT(creep, 1.0f);
  s.controller->pauseGameDialoug();
  EXPECT_EQ(s.e.time().timeScale(), 0.0f);
  s.controller->resumeGameplay();
  EXPECT_EQ(s.e.time().timeScale(), creep) << "the lost level must not run on at full speed";
}

}  // namespace
}  // namespace game::testing
