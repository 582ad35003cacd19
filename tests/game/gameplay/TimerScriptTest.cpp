// The countdown: its text and colour, the offer when time runs out, the running-out indicator
// and the loss it reports, the rewarded extension, and untimed levels.
#include "game/gameplay/TimerScript.h"

#include <gtest/gtest.h>

#include "GameplayFixture.h"

namespace game::testing {
namespace {

// One row of the formatter test: a time in seconds and the full text expected for it.
struct FormatCase {
  float seconds;
  const char* text;
};

class TimeLeftText : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TimeLeftText, ShowsMinutesAndRoundedSecondsNeverSixty) {
  // The string starts out longer than the result, so leftovers of an earlier text would show up as
  // a mismatch. The function must replace the content, not write over its beginning.
  std::string out = "old text that is longer than the new one";
  TimerScript::formatTimeLeft(GetParam().seconds, out);
  EXPECT_EQ(out, GetParam().text) << GetParam().seconds << " s";
}

// The whole time is rounded to seconds before it is split into minutes and seconds. 119.7 becomes
// 120 and shows as 02:00, where rounding the seconds alone would give 01:60. Minutes are not
// turned into hours, so 6000 s shows as 100:00.
INSTANTIATE_TEST_SUITE_P(
    Values, TimeLeftText,
    ::testing::Values(FormatCase{125.0f, "Time Left: 02:05"}, FormatCase{95.2f, "Time Left: 01:35"},
                      FormatCase{119.7f, "Time Left: 02:00"}, FormatCase{59.5f, "Time Left: 01:00"},
                      FormatCase{59.49f, "Time Left: 00:59"}, FormatCase{0.49f, "Time Left: 00:00"},
                      FormatCase{0.5f, "Time Left: 00:01"}, FormatCase{9.99f, "Time Left: 00:10"},
                      FormatCase{1200.0f, "Time Left: 20:00"}, FormatCase{6000.0f, "Time Left: 100:00"}));

// A setup with one timed level. The second value is the time a rewarded video adds to the
// countdown.
SceneSetup timed(float seconds, float extra = 15.0f) {
  SceneSetup setup;
  setup.levels = {{.isTimeOn = true, .timeAloted = seconds}};
  setup.extraTime = extra;
  return setup;
}

TEST(Countdown, TimedLevelShowsTheBarAndItsTimeAfterTheFirstFrame) {
  GameplayScene s(timed(125.0f));
  s.start();
  EXPECT_TRUE(s.timeBar->activeSelf());
  EXPECT_TRUE(s.timer(0).object().activeSelf());
  EXPECT_EQ(s.timer(0).timerText.get(), s.timerText);
  s.frames(1);  // the first step's wait ends in the next frame
  EXPECT_EQ(s.timerText->text, "Time Left: 02:05");
  // Two frames have been taken off: one during start() and one in the frame above. The text still
  // rounds to 125 s, which is 02:05.
  EXPECT_FLOAT_EQ(s.timer(0).time, 125.0f - 2.0f * static_cast<float>(kFrame));
}

TEST(Countdown, FollowsScaledTimeFrameByFrame) {
  // The start value is 95.2 s plus ten frames. start() uses one frame and the call below ten,
  // eleven in all, which leaves 95.2 s less one frame.
  GameplayScene s(timed(95.2f + 10.0f / 60.0f));
  s.start();
  s.frames(10);
  EXPECT_NEAR(s.timer(0).time, 95.2f - 1.0f / 60.0f, 1e-3f);
  EXPECT_EQ(s.timerText->text, "Time Left: 01:35");
}

TEST(Countdown, PracticallyStandsStillWhilePaused) {
  GameplayScene s(timed(30.0f));
  s.start();
  s.frames(10);
  s.controller->pauseGameDialoug();
  const float before = s.timer(0).time;
  s.frames(600);  // 10 s of real time
  // At normal speed 600 frames would take 10 s off a 30 s countdown. While paused, less than a
  // hundredth of a second may go.
  EXPECT_GT(s.timer(0).time, before - 0.01f);
}

TEST(Countdown, TurnsRedBelowTenSecondsAndStaysRedAfterExtraTime) {
  GameplayScene s(timed(10.1f, 30.0f));
  s.start();
  const engine::Color white(1, 1, 1, 1), red(1.0f, 0.42f, 0.38f, 1.0f);
  // The time can drop below 10 one frame before the text shows it. The colour is therefore checked
  // only while the time is still at 10 or more, and one further frame is run before red is
  // expected.
  while (s.timer(0).time >= 10.0f) {
    EXPECT_EQ(s.timerText->color, white);
    s.frames(1);
  }
  s.frames(1);  // the step that shows a time below 10
  EXPECT_EQ(s.timerText->color, red);
  while (!s.rewardedAd->activeSelf()) s.frames(1);
  s.frames(30);
  s.controller->VideoRewarded();
  s.frames(5);
  // The 30 s of extra time lift the countdown far above the 10 s limit. Red at this point is kept
  // from before and is not the result of a new check on the time left.
  EXPECT_GT(s.timer(0).time, 25.0f);
  EXPECT_EQ(s.timerText->color, red);
}

TEST(Countdown, OfferAppearsOnTheFirstFrameAtOrBelowHalfASecond) {
  // 2.005 s: the last text before the offer rounds to 1 s, the time at the offer to 0 s.
  GameplayScene s(timed(2.005f));
  s.start();
  float previous = s.timer(0).time;
  int frame = 1;
  while (!s.rewardedAd->activeSelf() && frame < 600) {
    // Keeps the time from one frame earlier. With it the test can show that the offer came on the
    // very frame that crossed 0.5 s, and not on a later one.
    previous = s.timer(0).time;
    s.frames(1);
    ++frame;
  }
  ASSERT_TRUE(s.rewardedAd->activeSelf());
  EXPECT_LE(s.timer(0).time, 0.5f);
  EXPECT_GT(previous, 0.5f) << "the offer came a frame late";
  EXPECT_TRUE(s.timer(0).stopTimer);

  // The step already waiting writes the text once more; then it stays.
  const std::string atOffer = s.timerText->text;
  const float left = s.timer(0).time;
  s.frames(1);
  const std::string once = s.timerText->text;
  // After 90 frames 0.505 s are left and the text rounds to 1. Frame 91 leaves 0.488 s and brings
  // the offer, and the one late write then shows 0.
  EXPECT_NE(once, atOffer);
  s.frames(100);
  EXPECT_EQ(s.timerText->text, once);
  EXPECT_EQ(s.timer(0).time, left);
}

TEST(Countdown, FullIndicatorReportsTheLossOnThe248thFrameOfTheOffer) {
  GameplayScene s(timed(1.0f));
  s.start();
  while (!s.rewardedAd->activeSelf()) s.frames(1);
  // The offer's frame is its first; the indicator has filled once already.
  EXPECT_FLOAT_EQ(s.spinner->fillAmount(), 0.004f);
  // At 0.004 a frame the indicator stands near 0.988 on frame 247 and near 0.992 on frame 248. The
  // loss is thus reported slightly before the fill reaches a whole 1.
  s.frames(246);  // frame 247 of the offer
  EXPECT_TRUE(s.timer(0).object().activeSelf());
  EXPECT_FALSE(s.controller->outcomeDecided());
  s.frames(1);  // frame 248
  EXPECT_FALSE(s.timer(0).object().activeSelf());
  EXPECT_TRUE(s.controller->outcomeDecided());
  // The failed screen follows the decision by 120 frames, 2 s at 60 a second. Until then the
  // outcome is decided but not yet shown.
  s.frames(119);
  EXPECT_FALSE(s.failedScreen->activeSelf());
  s.frames(1);
  EXPECT_TRUE(s.failedScreen->activeSelf());
  EXPECT_EQ(s.e.time().timeScale(), 0.01f);
}

TEST(Countdown, RewardedVideoAddsTimeHidesTheOfferAndResumesAtOnce) {
  GameplayScene s(timed(1.0f, 15.0f));
  s.start();
  while (!s.rewardedAd->activeSelf()) s.frames(1);
  s.frames(50);
  const float left = s.timer(0).time;
  ASSERT_LE(left, 0.5f);
  s.controller->VideoRewarded();
  EXPECT_FALSE(s.rewardedAd->activeSelf());
  EXPECT_EQ(s.spinner->fillAmount(), 0.0f);
  EXPECT_FALSE(s.timer(0).stopTimer);
  EXPECT_FALSE(s.timer(0).stopSpinner);
  // The new step has already taken its frame off.
  EXPECT_FLOAT_EQ(s.timer(0).time, left + 15.0f - static_cast<float>(kFrame));
  const std::string before = s.timerText->text;
  s.frames(1);
  // At most 0.5 s was left, so with 15 s added and one frame taken the time is about 15.48 s,
  // which rounds to 15.
  EXPECT_EQ(s.timerText->text, "Time Left: 00:15");
  EXPECT_NE(s.timerText->text, before);
  s.frames(60);
  // 62 frames have been taken off: one inside VideoRewarded, one before the text was checked and
  // the 60 just run.
  EXPECT_NEAR(s.timer(0).time, left + 15.0f - 62.0f / 60.0f, 1e-3f);
  EXPECT_FALSE(s.rewardedAd->activeSelf());
  EXPECT_FALSE(s.controller->outcomeDecided());
}

TEST(Countdown, ExtendedCountdownRunsOutAgainAndOffersAgain) {
  GameplayScene s(timed(1.0f, 1.0f));
  s.start();
  while (!s.rewardedAd->activeSelf()) s.frames(1);
  s.frames(30);  // the player needs a moment to press the offer
  s.controller->VideoRewarded();
  int frames = 0;
  while (!s.rewardedAd->activeSelf() && frames < 200) {
    s.frames(1);
    ++frames;
  }
  EXPECT_TRUE(s.rewardedAd->activeSelf());
  // About 1.48 s remain after the extension and the offer returns at 0.5 s, so close to 59 frames
  // are expected. The lower bound rules out an offer that comes back at once because it was not
  // reset.
  EXPECT_GT(frames, 50);
}

TEST(Countdown, UntimedLevelShowsNoBarAndNeverRunsOut) {
  GameplayScene s({.levels = {{.isTimeOn = false, .timeAloted = 1.0f}}});
  s.start();
  EXPECT_FALSE(s.timeBar->activeSelf());
  EXPECT_FALSE(s.timer(0).object().activeSelf());
  EXPECT_TRUE(s.timer(0).stopTimer);
  EXPECT_TRUE(s.timer(0).stopSpinner);
  // Asking for the timer must not bring it up on an untimed level. The 600 frames that follow are
  // ten times the 1 s that the level lists but does not use.
  s.controller->displayTimerScript();
  EXPECT_FALSE(s.timer(0).object().activeSelf());
  s.frames(600);
  EXPECT_FALSE(s.rewardedAd->activeSelf());
  EXPECT_FALSE(s.controller->outcomeDecided());
  EXPECT_EQ(s.timerText->text, "");
}

TEST(Countdown, DisplayTimerScriptShowsTheTimerOfATimedLevel) {
  GameplayScene s(timed(30.0f));
  s.start();
  // Hides the timer by hand, so that the check below shows the call itself turned it on.
  s.timer(0).object().setActive(false);
  s.controller->displayTimerScript();
  EXPECT_TRUE(s.timer(0).object().activeSelf());
}

TEST(LevelModel, MissingTimerIsReportedAsASceneFault) {
  GameplayScene s;
  s.build();
  // The reference is removed between build and activate, so the level meets the gap when it comes
  // to life, as it would with a badly wired scene.
  s.levels[0]->timerScript.reset();
  s.activate();
  s.frames(1);
  EXPECT_TRUE(s.e.log().contains("LevelModel_Handler on 'Level0': timerScript is not set"));
}

}  // namespace
}  // namespace game::testing
