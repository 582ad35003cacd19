// The rewarded-video flow from the button to the reward: offline, the connectivity test's
// threshold and time-out, a second press while testing, no video, and the reward reminder.
#include "ServicesFixture.h"

namespace game::testing {
namespace {

// Services with a rewarded video loaded and every start-up done.
Services& ready(Services& s) {
  // The fixture's load latency is 0, so one frame after the request is enough for the video to
  // arrive.
  s.glue->CallAds();
  s.frames(1);
  EXPECT_TRUE(s.ads->isRewardedVideoAvailable());
  return s;
}

// No frame runs between the press and the checks, so the failure list has to run inside the call
// itself. Zero pings show that the answer comes from reachability alone, before any connectivity
// test starts.
TEST(RewardedFlow, OfflineThePressRunsTheFailureListAtOnce) {
  ServicesSetup setup;
  setup.network = engine::SimulatedNetwork::Mode::Offline;
  Services s(setup);
  s.caller->CallRewardedVideo();
  EXPECT_TRUE(s.failure->activeSelf());
  EXPECT_TRUE(s.logged("No, Network Available"));
  EXPECT_EQ(s.net->pingsStarted(), 0);
  EXPECT_FALSE(WatchRewardedVideoAd::callBackObject);
}

struct ReplyCase {
  int replyMs;
  bool shown;
};

class PingThreshold : public ::testing::TestWithParam<ReplyCase> {};

// One flag drives both outcomes: either the video is shown once and the failure marker stays off,
// or nothing is shown and the marker comes on. The half second is 30 frames, longer than the
// slowest reply of 400 ms.
TEST_P(PingThreshold, DecidesBetweenTheVideoAndTheFailureMessage) {
  Services s;
  ready(s);
  s.net->setReplyMilliseconds(GetParam().replyMs);
  s.caller->CallRewardedVideo();
  // Checked before any frame runs, so the press itself must mark the checker as busy.
  EXPECT_TRUE(s.check->busy);
  s.seconds(0.5);
  EXPECT_FALSE(s.check->busy);
  EXPECT_EQ(s.check->tempTime, 0.0f);
  EXPECT_EQ(s.ads->stats().rewardedShows, GetParam().shown ? 1 : 0);
  EXPECT_EQ(s.failure->activeSelf(), !GetParam().shown);
}

// 119 and 120 ms sit on either side of the limit: a reply must take less than 120 ms to count as
// connected. 0 covers an immediate reply and 400 one far beyond the limit.
INSTANTIATE_TEST_SUITE_P(Replies, PingThreshold,
                         ::testing::Values(ReplyCase{0, true}, ReplyCase{119, true}, ReplyCase{120, false},
                                           ReplyCase{400, false}));

TEST(RewardedFlow, AWatchedVideoRunsTheSuccessListAndLogsTheReminderForTagZero) {
  Services s;
  ready(s);
  s.caller->CallRewardedVideo();
  // 12 frames: long enough for the ping to be answered and the video to open, yet shorter than the
  // fixture's 1.0 s video, so the ad is still up for the next checks.
  s.seconds(0.2);
  ASSERT_TRUE(s.ads->fullScreenAdShowing());
  EXPECT_FALSE(s.success->activeSelf());
  s.closeFullScreenAd();
  EXPECT_TRUE(s.success->activeSelf());
  EXPECT_FALSE(s.failure->activeSelf());
  // The test leaves RewardInteger alone, so index 0 is the caller's default.
  EXPECT_TRUE(s.logged("Set rewarded here for index 0"));
}

// Calls VideoWatches() directly, so neither a ping nor an ad takes part. The search is for a
// fragment, so a reminder for any index would be found.
TEST(RewardedFlow, AnyOtherTagOnlyRunsTheList) {
  Services s;
  s.caller->RewardInteger = 3;
  s.caller->VideoWatches();
  EXPECT_TRUE(s.success->activeSelf());
  EXPECT_EQ(s.logCount("Set rewarded here"), 0);
}

TEST(RewardedFlow, ASecondPressWhileTheTestRunsDoesNothingAtAll) {
  Services s;
  ready(s);
  // 200 ms is above the 120 ms limit, so the running test will end in failure and its answer shows
  // up on a failure marker.
  s.net->setReplyMilliseconds(200);
  s.caller->CallRewardedVideo();
  // Three frames are 50 ms, well short of the 200 ms reply, so the first test is still waiting.
  s.frames(3);
  // Another button presses while the first test is running: its request is dropped.
  auto& other = s.e.createObject("OtherButton");
  auto& otherCaller = other.addComponent<RewardVideoAdCaller>();
  auto& otherFailure = s.e.createObject("OtherFailure");
  otherFailure.setActive(false);
  otherCaller.OnWatchVideoFailed.add(otherFailure, "SceneObject", "setActive", true);
  otherCaller.CallRewardedVideo();
  EXPECT_EQ(s.net->pingsStarted(), 1);
  s.seconds(1.0);
  // Counted again after the first test has ended, to show that the dropped request was not queued
  // to start later.
  EXPECT_EQ(s.net->pingsStarted(), 1);
  // The one answer (too slow) goes to the last button stored; the dropped request got none.
  EXPECT_TRUE(otherFailure.activeSelf());
  EXPECT_FALSE(s.failure->activeSelf());
  // A fresh request gets its one answer, which shows that the checker is free again. The count
  // rises whether the reply is good or bad.
  int answers = 0;
  s.check->CheckInternetConnection([&](bool, const engine::Ping&) { ++answers; });
  s.seconds(0.5);
  EXPECT_EQ(answers, 1);
}

TEST(ConnectivityTest, AnUnansweredPingTimesOutAfterTheAddedFrameTimesReachTheLimit) {
  Services s;
  s.net->setReplyMilliseconds(engine::SimulatedNetwork::kNoReply);
  int calls = 0;
  // Starts as true, so the false expected at the end can only have been written by the callback.
  bool answer = true;
  s.check->CheckInternetConnection([&](bool resp, const engine::Ping& p) {
    ++calls;
    answer = resp;
    // The ping is still unanswered when the callback runs, so the time-out ended the test and not
    // a late reply.
    EXPECT_FALSE(p.isDone());
  });
  // Each 0.05 s wake-up adds one frame time (1/60 s): about 60 wake-ups, some 3 s.
  s.seconds(2.5);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(s.check->busy);
  // This makes 3.5 s in all, past the expected end at about 3 s.
  s.seconds(1.0);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(answer);
  EXPECT_FALSE(s.check->busy);
}

TEST(ConnectivityTest, TheTimeOutAlsoEndsATestWhileTheGameIsFrozen) {
  Services s;
  s.net->setReplyMilliseconds(engine::SimulatedNetwork::kNoReply);
  s.check->timeOut = 0.2f;
  // At scale 0 the scaled frame time is zero, so both the wake-ups and the added time have to run
  // on unscaled time. With a limit of 0.2 s that takes about 12 wake-ups, some 0.6 s, well inside
  // the 2 s below.
  s.e.time().setTimeScale(0.0f);
  int calls = 0;
  s.check->CheckInternetConnection([&](bool resp, const engine::Ping&) {
    ++calls;
    EXPECT_FALSE(resp);
  });
  s.seconds(2.0);
  EXPECT_EQ(calls, 1);
}

TEST(ConnectivityTest, ATestCutShortByDeactivationLeavesTheCheckerFreeForTheNext) {
  Services s;
  s.net->setReplyMilliseconds(engine::SimulatedNetwork::kNoReply);
  int first = 0;
  s.check->CheckInternetConnection([&](bool, const engine::Ping&) { ++first; });
  s.seconds(0.3);
  ASSERT_TRUE(s.check->busy);
  s.check->object().setActive(false);  // the routine ends here, without its finish
  EXPECT_FALSE(s.check->busy);
  EXPECT_EQ(s.check->tempTime, 0.0f);

  // While inactive a request is answered "not connected" at once instead of never.
  int inactiveAnswers = 0;
  s.check->CheckInternetConnection([&](bool resp, const engine::Ping&) {
    ++inactiveAnswers;
    EXPECT_FALSE(resp);
  });
  // No frame has run since the request, so the answer came from within the call.
  EXPECT_EQ(inactiveAnswers, 1);
  EXPECT_FALSE(s.check->busy);

  s.check->object().setActive(true);
  // 20 ms is under the limit, so the reactivated checker should report a connection.
  s.net->setReplyMilliseconds(20);
  bool answer = false;
  s.check->CheckInternetConnection([&](bool resp, const engine::Ping&) { answer = resp; });
  s.seconds(0.5);
  EXPECT_TRUE(answer);
  EXPECT_EQ(first, 0);  // the cut-short test never answers
}

TEST(RewardedFlow, NoVideoAvailableSendsTheFailureMessage) {
  ServicesSetup setup;
  // No ad request is filled, while the network stays online with its default reply. The failure
  // therefore comes from the missing video and not from the connection.
  setup.ads.fillRate = 0.0;
  Services s(setup);
  s.glue->CallAds();
  s.frames(1);
  s.caller->CallRewardedVideo();
  s.seconds(0.5);
  EXPECT_TRUE(s.failure->activeSelf());
  EXPECT_EQ(s.ads->stats().rewardedShows, 0);
}

TEST(RewardedFlow, AFailedShowIsOnlyLoggedByTheGlue) {
  ServicesSetup setup;
  // The video still loads, so ready() passes; it is the attempt to show it that fails. Neither
  // list runs in that case.
  setup.ads.showFailureRate = 1.0;
  Services s(setup);
  ready(s);
  s.caller->CallRewardedVideo();
  s.seconds(0.5);
  // logged() compares the whole line, so the spacing and the code must match exactly.
  EXPECT_TRUE(
      s.logged("ad-glue: I got RewardedVideoAdShowFailedEvent, code :  1037, description : Show failed: "
               "the video could not be played"));
  EXPECT_FALSE(s.failure->activeSelf());
  EXPECT_FALSE(s.success->activeSelf());
}

TEST(RewardedFlow, ARewardAfterTheButtonIsGoneHasNoEffect) {
  Services s;
  ready(s);
  s.caller->CallRewardedVideo();
  s.seconds(0.2);
  ASSERT_TRUE(s.ads->fullScreenAdShowing());
  s.e.destroy(*s.button);
  s.e.destroy(*s.success);
  // Lets a frame pass with the button and marker destroyed before the ad ends and the reward
  // arrives. From here on the checks read only the log, since s.caller and s.success no longer
  // have a live object behind them.
  s.frames(1);
  s.closeFullScreenAd();
  EXPECT_EQ(s.logCount("Set rewarded here"), 0);
  // The reward event still reaches the glue once; only its effect on the button is gone.
  EXPECT_EQ(s.logCount("I got RewardedVideoAdRewardedEvent"), 1);
}

}  // namespace
}  // namespace game::testing
