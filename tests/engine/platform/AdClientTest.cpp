// The simulated ad client: answers after the latency at a frame boundary, fill and failures from
// a seeded source, full-screen ads that hold the game and close themselves, caps and back-off.
#include "engine/platform/AdClient.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace engine {
namespace {

// Drives a simulated AdClient through an Engine in frames of 1/60 second and compares the
// callbacks it raises, as ordered strings, with what is expected. The fixture's install() creates
// the client and subscribes the recorder before a test makes its first request. Requests are then
// answered while frames run, or through advancePaused() once a full-screen ad holds the game, and
// take() hands over the events gathered so far. Latencies of zero and fill rates of zero make most
// outcomes exact; the seeded runs use an engine of their own.
constexpr double kFrame = 1.0 / 60.0;

class AdClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
  }

  // Call this first in a test: `ads` is null until then. Recording starts before the client is
  // returned, so no callback caused by the test's own requests is missed.
  AdClient& install(AdSettings settings = {}) {
    ads = &e.emplaceService<AdClient>(e.log(), settings);
    record();
    return *ads;
  }

  // Every callback appends its name (and payload) to `events`, with the frame phase it saw.
  void record() {
    // The name is captured by value because the handler outlives this call. Only handlers made
    // here add to `phases`; those with a payload or an error code add to `events` alone, so the
    // two lists do not run in parallel.
    auto note = [this](std::string name) {
      return [this, name] {
        events.push_back(name);
        phases.push_back(e.phase());
      };
    };
    // Joins the name and the error code, as in "InterstitialLoadFailed 510", so that one string
    // comparison checks both.
    auto noteError = [this](std::string name) {
      return [this, name](const AdError& err) { events.push_back(name + " " + std::to_string(err.code)); };
    };
    subs.add(ads->onBannerLoaded.subscribe(note("BannerLoaded")));
    subs.add(ads->onBannerLoadFailed.subscribe(noteError("BannerLoadFailed")));
    subs.add(ads->onBannerClicked.subscribe(note("BannerClicked")));
    subs.add(ads->onBannerScreenPresented.subscribe(note("BannerScreenPresented")));
    subs.add(ads->onBannerScreenDismissed.subscribe(note("BannerScreenDismissed")));
    subs.add(ads->onBannerLeftApplication.subscribe(note("BannerLeftApplication")));
    subs.add(ads->onRewardedAvailabilityChanged.subscribe([this](bool on) {
      events.push_back(std::string("RewardedAvailability ") + (on ? "true" : "false"));
    }));
    subs.add(ads->onRewardedOpened.subscribe(note("RewardedOpened")));
    subs.add(ads->onRewardedStarted.subscribe(note("RewardedStarted")));
    subs.add(ads->onRewardedEnded.subscribe(note("RewardedEnded")));
    subs.add(ads->onRewardedRewarded.subscribe([this](const AdPlacement& p) {
      events.push_back("RewardedRewarded " + p.rewardName + " " + std::to_string(p.rewardAmount));
    }));
    subs.add(ads->onRewardedClosed.subscribe(note("RewardedClosed")));
    subs.add(ads->onRewardedShowFailed.subscribe(noteError("RewardedShowFailed")));
    subs.add(ads->onRewardedClicked.subscribe(
        [this](const AdPlacement& p) { events.push_back("RewardedClicked " + p.rewardName); }));
    subs.add(ads->onInterstitialReady.subscribe(note("InterstitialReady")));
    subs.add(ads->onInterstitialLoadFailed.subscribe(noteError("InterstitialLoadFailed")));
    subs.add(ads->onInterstitialShowSucceeded.subscribe(note("InterstitialShowSucceeded")));
    subs.add(ads->onInterstitialShowFailed.subscribe(noteError("InterstitialShowFailed")));
    subs.add(ads->onInterstitialClicked.subscribe(note("InterstitialClicked")));
    subs.add(ads->onInterstitialOpened.subscribe(note("InterstitialOpened")));
    subs.add(ads->onInterstitialClosed.subscribe(note("InterstitialClosed")));
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  // Frames until `events` holds `name`, at most `limit`; returns the number run, or -1.
  int framesUntil(const std::string& name, int limit = 2000) {
    // Steps before it searches, so the least result is 1. The search covers the whole of `events`,
    // including entries from earlier frames: a test waiting for a second event of the same name
    // must call take() first, or it gets 1 at once.
    for (int i = 1; i <= limit; ++i) {
      e.step(kFrame);
      for (const auto& ev : events)
        if (ev == name) return i;
    }
    return -1;
  }
  // Leaves `events` empty, so the next comparison sees only what came after this call. `phases` is
  // not cleared.
  std::vector<std::string> take() { return std::exchange(events, {}); }

  Engine e;
  AdClient* ads = nullptr;
  std::vector<std::string> events;
  // Declared after `e`, and so destroyed before it: the subscriptions end while the engine still
  // exists.
  SubscriptionSet subs;
  std::vector<Engine::Phase> phases;
};

using Strings = std::vector<std::string>;

TEST_F(AdClientTest, LoadsBeforeInitialisationFailWithTheirCode) {
  install({.loadLatency = 0.0});
  ads->loadInterstitial();
  ads->loadBanner(AdSize::banner(), BannerPosition::Bottom);
  frames(1);
  // The interstitial was requested first, yet the banner's failure is expected first: answers due
  // in the same frame do not follow the order of the calls.
  EXPECT_EQ(take(), (Strings{"BannerLoadFailed 508", "InterstitialLoadFailed 508"}));
  EXPECT_FALSE(ads->isInterstitialReady());
  // An empty key leaves the client uninitialised and is reported in the log, which SetUp() began
  // to capture.
  ads->init("");
  EXPECT_FALSE(ads->initialised());
  EXPECT_TRUE(e.log().contains("init without an app key"));
}

TEST_F(AdClientTest, AnswersComeAfterTheLatencyAtTheEndOfAFrame) {
  install({.loadLatency = 0.5});
  ads->init("key");
  ads->loadInterstitial();
  const int frame = framesUntil("InterstitialReady");
  // 0.5 s at 60 frames a second: the 30th frame's real time reaches it (allowing float rounding).
  EXPECT_GE(frame, 30);
  EXPECT_LE(frame, 31);
  EXPECT_TRUE(ads->isInterstitialReady());
  // One entry means that one callback made by note() has run, so phases[0] belongs to
  // InterstitialReady.
  ASSERT_EQ(phases.size(), 1u);
  EXPECT_EQ(phases[0], Engine::Phase::End);
}

TEST_F(AdClientTest, NoFillReportsALoadFailureAndNothingIsReady) {
  install({.fillRate = 0.0, .loadLatency = 0.0});
  ads->init("key");
  ads->loadInterstitial();
  ads->loadRewardedVideo();
  frames(2);
  // Both loads went unfilled, but only the interstitial has a failure event here. The rewarded
  // video was unavailable before and stays so, which gives no availability change to report.
  EXPECT_EQ(take(), (Strings{"InterstitialLoadFailed 510"}));
  EXPECT_FALSE(ads->isInterstitialReady());
  EXPECT_FALSE(ads->isRewardedVideoAvailable());
}

TEST_F(AdClientTest, AnInterstitialOpensHoldsTheGameAndClosesItselfAfterItsDuration) {
  install({.loadLatency = 0.0, .interstitialDuration = 1.0, .interstitialCloseDelay = 0.5});
  ads->init("key");
  ads->loadInterstitial();
  frames(1);
  take();
  ads->showInterstitial();
  // The ad counts as showing, and the ready one as used up, as soon as the call returns; the
  // callbacks follow in the next frame.
  EXPECT_TRUE(ads->fullScreenAdShowing());
  EXPECT_EQ(ads->fullScreenKind(), FullScreenAdKind::Interstitial);
  EXPECT_FALSE(ads->isInterstitialReady());
  frames(1);
  EXPECT_EQ(take(), (Strings{"InterstitialOpened", "InterstitialShowSucceeded"}));

  // The game is held now; the app only lets the ad's clock run.
  EXPECT_FALSE(ads->closeButtonAvailable());
  ads->closeFullScreenAd();  // too early: ignored
  EXPECT_TRUE(ads->fullScreenAdShowing());
  int paused = 0;
  // The count limit ends the loop if the ad never closes. The frame above already put 1/60 s on
  // the ad's clock, so five steps of 0.1 reach about 0.517, past the close delay of 0.5, and ten
  // reach about 1.017, past the duration of 1.0. After nine it stands near 0.917 and still shows.
  while (ads->fullScreenAdShowing() && paused < 1000) {
    ads->advancePaused(0.1);
    ++paused;
    if (paused == 5) {
      EXPECT_TRUE(ads->closeButtonAvailable());
    }
  }
  EXPECT_EQ(paused, 10);
  // No engine frame ran since the last take(): advancePaused() delivers callbacks too, which
  // matters while the game is held.
  EXPECT_EQ(take(), (Strings{"InterstitialClosed"}));
  EXPECT_EQ(ads->stats().interstitialShows, 1);
}

TEST_F(AdClientTest, TheCloseButtonClosesAnInterstitialWhenAutomaticCloseIsOff) {
  install(
      {.loadLatency = 0.0, .interstitialDuration = 1.0, .interstitialCloseDelay = 0.2, .autoClose = false});
  ads->init("key");
  ads->loadInterstitial();
  frames(1);
  ads->showInterstitial();
  // Three seconds in all, far beyond the duration of 1.0. The ad stays open because autoClose is
  // off, and its remaining time stops at zero instead of going negative.
  for (int i = 0; i < 30; ++i) ads->advancePaused(0.1);
  EXPECT_TRUE(ads->fullScreenAdShowing());
  EXPECT_EQ(ads->fullScreenRemaining(), 0.0);
  ads->clickFullScreenAd();
  ads->closeFullScreenAd();
  // A step of zero adds no time but lets the click and the close come through without an engine
  // frame.
  ads->advancePaused(0.0);
  EXPECT_FALSE(ads->fullScreenAdShowing());
  const Strings got = take();
  // Nothing was taken since the load, so the list still begins with the ready and opening events;
  // only its last two entries matter.
  EXPECT_EQ(Strings(got.end() - 2, got.end()), (Strings{"InterstitialClicked", "InterstitialClosed"}));
}

TEST_F(AdClientTest, ARewardedVideoPaysAtItsEndThenCloses) {
  install({.loadLatency = 0.0, .rewardedDuration = 2.0});
  ads->init("key");
  ads->loadRewardedVideo();
  frames(1);
  EXPECT_EQ(take(), (Strings{"RewardedAvailability true"}));
  ads->showRewardedVideo();
  frames(1);
  // Availability drops between opening and starting, since the one loaded video is now in use.
  EXPECT_EQ(take(), (Strings{"RewardedOpened", "RewardedAvailability false", "RewardedStarted"}));
  ads->advancePaused(1.0);
  // The frame that delivered the opening events counts as playing time: 2.0 - 1/60 - 1.0 is left.
  EXPECT_NEAR(ads->fullScreenRemaining(), 1.0 - kFrame, 1e-9);
  ads->advancePaused(1.0);
  EXPECT_EQ(take(), (Strings{"RewardedEnded", "RewardedRewarded Virtual Item 1", "RewardedClosed"}));
  EXPECT_FALSE(ads->isRewardedVideoAvailable());
}

TEST_F(AdClientTest, LeavingAVideoEarlyPaysNoReward) {
  install({.loadLatency = 0.0, .rewardedDuration = 2.0});
  ads->init("key");
  ads->loadRewardedVideo();
  frames(1);
  ads->showRewardedVideo();
  // Only 0.5 of the 2.0 seconds has played when the ad is closed. The click and the close must be
  // the last two events, so no reward can come between or after them.
  ads->advancePaused(0.5);
  ads->clickFullScreenAd();
  ads->closeFullScreenAd();
  ads->advancePaused(0.0);
  const Strings got = take();
  EXPECT_EQ(Strings(got.end() - 2, got.end()), (Strings{"RewardedClicked Virtual Item", "RewardedClosed"}));
}

TEST_F(AdClientTest, ShowingWithNothingReadyOrAFailingShowReportsTheFailure) {
  install({.loadLatency = 0.0});
  ads->init("key");
  ads->showInterstitial();
  ads->showRewardedVideo();
  frames(1);
  EXPECT_EQ(take(), (Strings{"InterstitialShowFailed 509", "RewardedShowFailed 509"}));

  // Settings can be replaced on a live client. From here the loads still fill, but a show fails
  // with 1037, where having nothing ready gave 509.
  ads->setSettings({.loadLatency = 0.0, .showFailureRate = 1.0});
  ads->loadInterstitial();
  ads->loadRewardedVideo();
  frames(1);
  take();
  ads->showInterstitial();
  ads->showRewardedVideo();
  frames(1);
  EXPECT_EQ(take(), (Strings{"InterstitialShowFailed 1037", "RewardedShowFailed 1037"}));
  // A show that failed used nothing up.
  EXPECT_TRUE(ads->isInterstitialReady());
  EXPECT_TRUE(ads->isRewardedVideoAvailable());
  EXPECT_FALSE(ads->fullScreenAdShowing());
}

// The outcome of 40 loads with a half fill rate, as a string of + and -.
std::string fills(std::uint64_t seed) {
  // A new engine and client for each call, so the result depends on the seed and not on draws made
  // by an earlier run.
  Engine e;
  e.log().setConsole(false);
  auto& ads =
      e.emplaceService<AdClient>(e.log(), AdSettings{.fillRate = 0.5, .loadLatency = 0.0, .seed = seed});
  ads.init("key");
  std::string out;
  // Both subscriptions must be kept in variables, as a handler is dropped with its Subscription.
  // `out` is declared before them and so outlives them.
  const Subscription ready = ads.onInterstitialReady.subscribe([&] { out += '+'; });
  const Subscription failed = ads.onInterstitialLoadFailed.subscribe([&](const AdError&) { out += '-'; });
  for (int i = 0; i < 40; ++i) {
    ads.loadInterstitial();
    e.step(kFrame);
    // Shows and closes a filled ad so that the next load starts with none ready. Each pass should
    // add one character, which is why the caller expects 40.
    if (ads.isInterstitialReady()) {
      ads.showInterstitial();
      while (ads.fullScreenAdShowing()) ads.advancePaused(1.0);
    }
  }
  return out;
}

TEST(AdClientSeed, TheSameSeedReplaysTheSameFills) {
  const std::string a = fills(7);
  EXPECT_EQ(a.size(), 40u);
  EXPECT_EQ(a, fills(7));
  EXPECT_NE(a, fills(8));
  EXPECT_NE(a.find('+'), std::string::npos);
  EXPECT_NE(a.find('-'), std::string::npos);
}

TEST_F(AdClientTest, TheSessionCapStopsInterstitialsOnceReached) {
  install({.loadLatency = 0.0, .interstitialCapPerSession = 1, .interstitialDuration = 0.1});
  ads->init("key");
  ads->loadInterstitial();
  frames(1);
  ads->showInterstitial();
  // Runs past the 0.1 s duration, so the one show that the cap allows is over. The next load is
  // then refused with 524, before any show is tried.
  ads->advancePaused(0.2);
  take();
  ads->loadInterstitial();
  frames(1);
  EXPECT_EQ(take(), (Strings{"InterstitialLoadFailed 524"}));
}

TEST_F(AdClientTest, BackOffDelaysEachLoadAfterAFailureAndDoubles) {
  install({.fillRate = 0.0, .loadLatency = 0.0, .loadBackoff = 1.0});
  ads->init("key");
  ads->loadInterstitial();
  frames(1);
  ASSERT_EQ(take(), (Strings{"InterstitialLoadFailed 510"}));
  // The first load was answered within a frame, as no failure came before it. This one waits 1.0 s
  // and fails again, which doubles the wait for the third load to 2.0 s, or about 120 frames.
  ads->loadInterstitial();
  // Waits one second (60 frames, give or take rounding), then answers.
  const int first = framesUntil("InterstitialLoadFailed 510");
  EXPECT_GE(first, 59);
  EXPECT_LE(first, 61);
  // Without this, the next framesUntil() would find the old failure and return 1.
  take();
  ads->loadInterstitial();
  const int second = framesUntil("InterstitialLoadFailed 510");
  EXPECT_GE(second, 119);
  EXPECT_LE(second, 121);
}

TEST_F(AdClientTest, WithoutBackOffAFailedLoadCanBeRetriedAtOnce) {
  install({.fillRate = 0.0, .loadLatency = 0.0});
  ads->init("key");
  for (int i = 0; i < 3; ++i) {
    ads->loadInterstitial();
    frames(1);
  }
  EXPECT_EQ(take().size(), 3u);
}

TEST_F(AdClientTest, ABannerLoadsShowsHidesAndIsDestroyed) {
  install({.loadLatency = 0.0});
  ads->init("key");
  ads->loadBanner(AdSize::custom(720, 50), BannerPosition::Top);
  frames(1);
  EXPECT_EQ(take(), (Strings{"BannerLoaded"}));
  // A loaded banner shows without a call to displayBanner(); that call is needed only after
  // hideBanner().
  EXPECT_TRUE(ads->bannerShowing());
  EXPECT_EQ(ads->bannerSize(), AdSize::custom(720, 50));
  EXPECT_EQ(ads->bannerPosition(), BannerPosition::Top);
  ads->hideBanner();
  EXPECT_FALSE(ads->bannerShowing());
  ads->displayBanner();
  EXPECT_TRUE(ads->bannerShowing());

  // A plain click opens a screen that has to be closed, while clickBanner(true) leaves the
  // application and presents none. One frame delivers the five events in the order of the calls.
  ads->clickBanner();
  ads->closeBannerScreen();
  ads->clickBanner(true);
  frames(1);
  EXPECT_EQ(take(), (Strings{"BannerClicked", "BannerScreenPresented", "BannerScreenDismissed",
                             "BannerClicked", "BannerLeftApplication"}));

  ads->destroyBanner();
  EXPECT_FALSE(ads->bannerLoaded());
  // A destroyed banner cannot be displayed again without a new load, and a click on it raises no
  // event.
  ads->displayBanner();
  EXPECT_FALSE(ads->bannerShowing());
  ads->clickBanner();
  frames(1);
  EXPECT_TRUE(take().empty());
}

TEST_F(AdClientTest, AHandlerIsCalledOnlyWhileItsSubscriptionIsHeld) {
  install({.loadLatency = 0.0});
  ads->init("key");
  int calls = 0;
  {
    // Ends with this block, before the load is made. The fixture's own recorder still receives
    // InterstitialReady, which shows that the event was raised and only this handler was left out.
    const Subscription held = ads->onInterstitialReady.subscribe([&] { ++calls; });
    EXPECT_TRUE(held.active());
  }
  frames(1);
  ads->loadInterstitial();
  frames(1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(take(), (Strings{"InterstitialReady"}));
}

TEST_F(AdClientTest, TheIntegrationCheckNeverPrintsTheKey) {
  install();
  ads->setBuildAppKey("k3y-that-must-stay-private");
  EXPECT_TRUE(ads->validateIntegration());
  ads->init("k3y-that-must-stay-private");
  EXPECT_TRUE(ads->validateIntegration());
  EXPECT_TRUE(e.log().contains("build app key present"));
  EXPECT_TRUE(e.log().contains("initialised"));
  // Searches for the key's first characters, so a shortened key in the log would fail the test
  // too. The capture has run since SetUp() and covers both checks and init().
  EXPECT_FALSE(e.log().contains("k3y"));
}

// Throws on every lookup, so a codec that reads successfully with it has not used the context.
struct NoContext : LoadContext {
  SceneObject& resolveObject(const std::string& id) override { throw FieldError("no object " + id); }
  std::shared_ptr<Asset> resolveAsset(const std::string& name) override {
    throw FieldError("no asset " + name);
  }
  Engine& engine() override { throw FieldError("no engine"); }
};

TEST(BannerPositionCodec, ReadsNumbersAndWordsAndRefusesOthers) {
  NoContext ctx;
  // Starts as Bottom so that each good read below has to change the value: Top, Bottom, then Top.
  // A read that left `p` alone would be noticed.
  BannerPosition p = BannerPosition::Bottom;
  FieldCodec<BannerPosition>::read(Json(1), p, ctx);
  EXPECT_EQ(p, BannerPosition::Top);
  FieldCodec<BannerPosition>::read(Json("bottom"), p, ctx);
  EXPECT_EQ(p, BannerPosition::Bottom);
  FieldCodec<BannerPosition>::read(Json("top"), p, ctx);
  EXPECT_EQ(p, BannerPosition::Top);
  EXPECT_EQ(FieldCodec<BannerPosition>::write(BannerPosition::Bottom), Json(2));
  EXPECT_THROW(FieldCodec<BannerPosition>::read(Json(3), p, ctx), FieldError);
  EXPECT_THROW(FieldCodec<BannerPosition>::read(Json("middle"), p, ctx), FieldError);
}

TEST_F(AdClientTest, ADumpShowsTheBannerTheReadyAdsAndThePendingLoads) {
  install({.loadLatency = 0.5, .interstitialDuration = 1.0});
  ads->init("key");
  ads->loadBanner(AdSize::large(), BannerPosition::Top);
  ads->loadInterstitial();
  Json d = ads->dumpState();
  EXPECT_EQ(d["initialised"], true);
  EXPECT_EQ(d["pending"], Json::parse(R"(["banner", "interstitial"])"));
  EXPECT_EQ(d["banner"]["loaded"], false);
  EXPECT_EQ(d["interstitialReady"], false);
  // framesUntil() gives -1 when the event never comes, so this also stops the test on a timeout.
  // The banner has the same latency and was requested first, so it is loaded by then too.
  ASSERT_GT(framesUntil("InterstitialReady"), 0);
  ads->displayBanner();
  d = ads->dumpState();
  EXPECT_EQ(d["pending"], Json::array());
  EXPECT_EQ(d["banner"], Json::parse(R"({"loaded": true, "shown": true, "size": "LARGE", "width": 320,
                                         "height": 90, "position": "top"})"));
  EXPECT_EQ(d["interstitialReady"], true);
  EXPECT_EQ(d["fullScreen"], "none");
  ads->hideBanner();
  ads->showInterstitial();
  // One frame is far less than the 1.0 s duration, so the interstitial is still open when the
  // state is dumped.
  frames(1);
  d = ads->dumpState();
  EXPECT_EQ(d["banner"]["shown"], false);
  EXPECT_EQ(d["fullScreen"], "interstitial");
  EXPECT_EQ(d["requests"]["interstitialShows"], 1);
  EXPECT_EQ(d["requests"]["bannerLoads"], 1);
}

}  // namespace
}  // namespace engine
