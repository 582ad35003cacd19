// The ad facade and glue: every client callback's action and log line, the interstitial cycle
// with its design events, banner requests by type and screen width, and the online start-up.
#include <functional>

#include "ServicesFixture.h"

namespace game::testing {
namespace {

// One row of the callback table: fire emits a single client event by hand, so no real ad has to be
// loaded or shown.
struct CallbackCase {
  const char* name;
  std::function<void(engine::AdClient&)> fire;
  const char* line;  // after the tag; "" for a callback that logs nothing
};

class GlueCallbacks : public ::testing::TestWithParam<CallbackCase> {};

// Fires one callback and keeps only the lines that begin with the glue's tag. Some callbacks also
// cause analytics lines, and those must not count here.
TEST_P(GlueCallbacks, LogTheirLineAfterTheTag) {
  Services s;
  const std::size_t before = s.e.log().captured().size();
  GetParam().fire(*s.ads);
  const auto lines = s.e.log().captured();
  std::vector<std::string> glueLines;
  // rfind with position 0 can match only at the very start, which makes it a starts-with test. A
  // tag further along in a line is ignored.
  for (std::size_t i = before; i < lines.size(); ++i)
    if (lines[i].text.rfind(InitializeIronSource::kLogTag, 0) == 0) glueLines.push_back(lines[i].text);
  // The std::string wrapper makes this a test of the text; the field itself is a plain character
  // pointer.
  if (std::string(GetParam().line).empty()) {
    EXPECT_TRUE(glueLines.empty());
  } else {
    // Stops the test before glueLines[0] is read if there is no line, and also catches a callback
    // that is handled twice.
    ASSERT_EQ(glueLines.size(), 1u);
    // The tag is written out here instead of using kLogTag, so a change of the constant is noticed
    // as well.
    EXPECT_EQ(glueLines[0], std::string("ad-glue: ") + GetParam().line);
  }
}

// Shared by the failure rows, whose expected lines contain both the 42 and the text.
const engine::AdError kError{42, "went wrong"};
// The expected lines show which parts are logged: the reward name "Coins" and the amount 25, not
// the placement name.
const engine::AdPlacement kReward{"DefaultRewardedVideo", "Coins", 25};

// The texts are compared exactly, down to their spacing: the load failure has "code: 42", while
// the show failures have "code :  42" with two blanks. The name of each row becomes part of the
// test name, so it has to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, GlueCallbacks,
    ::testing::Values(
        CallbackCase{"BannerLoaded", [](auto& a) { a.onBannerLoaded.emit(); }, ""},
        CallbackCase{"BannerLoadFailed", [](auto& a) { a.onBannerLoadFailed.emit(kError); }, ""},
        CallbackCase{"BannerClicked", [](auto& a) { a.onBannerClicked.emit(); }, ""},
        CallbackCase{"BannerScreenPresented", [](auto& a) { a.onBannerScreenPresented.emit(); }, ""},
        CallbackCase{"BannerScreenDismissed", [](auto& a) { a.onBannerScreenDismissed.emit(); }, ""},
        CallbackCase{"BannerLeftApplication", [](auto& a) { a.onBannerLeftApplication.emit(); }, ""},
        CallbackCase{"AvailabilityTrue", [](auto& a) { a.onRewardedAvailabilityChanged.emit(true); },
                     "I got RewardedVideoAvailabilityChangedEvent, value = True"},
        CallbackCase{"AvailabilityFalse", [](auto& a) { a.onRewardedAvailabilityChanged.emit(false); },
                     "I got RewardedVideoAvailabilityChangedEvent, value = False"},
        CallbackCase{"RewardedOpened", [](auto& a) { a.onRewardedOpened.emit(); },
                     "I got RewardedVideoAdOpenedEvent"},
        CallbackCase{"RewardedStarted", [](auto& a) { a.onRewardedStarted.emit(); },
                     "I got RewardedVideoAdStartedEvent"},
        CallbackCase{"RewardedEnded", [](auto& a) { a.onRewardedEnded.emit(); },
                     "I got RewardedVideoAdEndedEvent"},
        CallbackCase{"RewardedRewarded", [](auto& a) { a.onRewardedRewarded.emit(kReward); },
                     "I got RewardedVideoAdRewardedEvent, amount = 25 name = Coins"},
        CallbackCase{"RewardedClosed", [](auto& a) { a.onRewardedClosed.emit(); },
                     "I got RewardedVideoAdClosedEvent"},
        CallbackCase{"RewardedShowFailed", [](auto& a) { a.onRewardedShowFailed.emit(kError); },
                     "I got RewardedVideoAdShowFailedEvent, code :  42, description : went wrong"},
        CallbackCase{"RewardedClicked", [](auto& a) { a.onRewardedClicked.emit(kReward); },
                     "I got RewardedVideoAdClickedEvent, name = Coins"},
        CallbackCase{"InterstitialReady", [](auto& a) { a.onInterstitialReady.emit(); },
                     "I got InterstitialAdReadyEvent"},
        CallbackCase{"InterstitialLoadFailed", [](auto& a) { a.onInterstitialLoadFailed.emit(kError); },
                     "I got InterstitialAdLoadFailedEvent, code: 42, description : went wrong"},
        CallbackCase{"InterstitialShowSucceeded", [](auto& a) { a.onInterstitialShowSucceeded.emit(); },
                     "I got InterstitialAdShowSucceededEvent"},
        CallbackCase{"InterstitialShowFailed", [](auto& a) { a.onInterstitialShowFailed.emit(kError); },
                     "I got InterstitialAdShowFailedEvent, code :  42, description : went wrong"},
        CallbackCase{"InterstitialClicked", [](auto& a) { a.onInterstitialClicked.emit(); },
                     "I got InterstitialAdClickedEvent"},
        CallbackCase{"InterstitialOpened", [](auto& a) { a.onInterstitialOpened.emit(); },
                     "I got InterstitialAdOpenedEvent"},
        CallbackCase{"InterstitialClosed", [](auto& a) { a.onInterstitialClosed.emit(); },
                     "I got InterstitialAdClosedEvent"}),
    [](const ::testing::TestParamInfo<CallbackCase>& p) { return std::string(p.param.name); });

TEST(GlueActions, InterstitialCallbacksSendTheirDesignEventsFirst) {
  Services s;
  s.ads->onInterstitialReady.emit();
  s.ads->onInterstitialOpened.emit();
  s.ads->onInterstitialClosed.emit();
  // Three callbacks give four events, because closing an interstitial also requests the next one.
  EXPECT_EQ(s.eventNames(),
            (std::vector<std::string>{"Mediation_Interstitial_Loaded", "Mediation_Interstitial_Opened",
                                      "Mediation_Interstitial_Closed", "Mediation_Interstitial_Requested"}));
  EXPECT_EQ(s.ads->stats().interstitialLoads, 1);  // the close asked for the next one
  // Keeps only the lines about the close and the request, to pin their order: both design events
  // are logged before the glue writes its own line.
  std::vector<std::string> order;
  for (const auto& l : s.e.log().captured())
    if (l.text.find("Closed") != std::string::npos || l.text.find("Requested") != std::string::npos)
      order.push_back(l.text);
  EXPECT_EQ(order, (std::vector<std::string>{"Analytics: Mediation_Interstitial_Closed",
                                             "Analytics: Mediation_Interstitial_Requested",
                                             "ad-glue: I got InterstitialAdClosedEvent"}));
}

TEST(GlueActions, ABannerLoadSetsTheFlagAndAGlueCreatedLaterClearsIt) {
  Services s;
  // The flag is a static member, shared by all glue objects. A loaded banner sets it, a failed
  // load leaves it as it was, and creating another glue resets it for all of them.
  EXPECT_FALSE(InitializeIronSource::BannerIsLoaded);
  s.ads->onBannerLoaded.emit();
  EXPECT_TRUE(InitializeIronSource::BannerIsLoaded);
  s.ads->onBannerLoadFailed.emit(kError);
  EXPECT_TRUE(InitializeIronSource::BannerIsLoaded);
  s.e.createObject("Second").addComponent<InitializeIronSource>();
  EXPECT_FALSE(InitializeIronSource::BannerIsLoaded);
}

// The same reward is sent twice. Without a stored button it is only logged; once callBackObject is
// set, it reaches that button and the success object appears.
TEST(GlueActions, TheRewardReachesTheStoredButtonAndWithoutOneOnlyLogs) {
  Services s;
  s.ads->onRewardedRewarded.emit(kReward);
  EXPECT_FALSE(s.success->activeSelf());
  EXPECT_EQ(s.logCount("I got RewardedVideoAdRewardedEvent"), 1);

  WatchRewardedVideoAd::callBackObject = s.button;
  s.ads->onRewardedRewarded.emit(kReward);
  EXPECT_TRUE(s.success->activeSelf());
}

// Counts exact matches: the comparison adds 1 for an equal name and 0 otherwise.
int count(const std::vector<std::string>& names, const std::string& name) {
  int n = 0;
  for (const auto& x : names) n += x == name;
  return n;
}

// Guards the glue's subscriptions to the client. Disabling must remove them and enabling must add
// them once; a leftover handler would show up below as a second reward, load or event.
TEST(GlueActions, AfterADisableAndEnableEveryCallbackIsHandledOnceAndNoneWhileDisabled) {
  Services s;
  s.glue->setEnabled(false);
  s.ads->onRewardedOpened.emit();
  EXPECT_EQ(s.logCount("I got RewardedVideoAdOpenedEvent"), 0) << "a disabled glue hears nothing";
  s.glue->setEnabled(true);
  // A second round of off and on, so a subscription left behind by each round would add up.
  s.glue->setEnabled(false);
  s.glue->setEnabled(true);

  // A watched video is rewarded once.
  s.glue->CallAds();
  // Gives the loads started by CallAds a frame to finish, so that a rewarded video is there to be
  // shown.
  s.frames(1);
  s.caller->CallRewardedVideo();
  s.seconds(0.2);
  ASSERT_TRUE(s.ads->fullScreenAdShowing());
  s.closeFullScreenAd();
  EXPECT_EQ(s.logCount("I got RewardedVideoAdRewardedEvent"), 1);
  EXPECT_EQ(s.logCount("Set rewarded here for index 0"), 1);

  // A closed interstitial asks for the next one once, with one design event each.
  const int loadsBefore = s.ads->stats().interstitialLoads;
  // The count was taken just before, because CallAds has already loaded one interstitial. Only the
  // load caused by the close may be added to it.
  AdsManager_Vk::instance->CallInterstitialAd();
  s.frames(1);
  s.closeFullScreenAd();
  EXPECT_EQ(s.ads->stats().interstitialLoads, loadsBefore + 1);
  EXPECT_EQ(count(s.eventNames(), "Mediation_Interstitial_Closed"), 1);
  EXPECT_EQ(count(s.eventNames(), "Mediation_Interstitial_Opened"), 1);
}

TEST(Interstitials, AFirstCallRequestsOneAndTheNextShowsIt) {
  ServicesSetup setup;
  // A slow load makes the waiting time visible: the interstitial is still missing after 29 frames
  // and has arrived after 31.
  setup.ads.loadLatency = 0.5;
  Services s(setup);
  // Initialises the client directly. CallAds would load an interstitial of its own and upset the
  // counts below.
  s.ads->init("key");
  s.facade->CallInterstitialAd();
  EXPECT_EQ(s.eventNames(), (std::vector<std::string>{"Mediation_Interstitial_Requested"}));
  EXPECT_FALSE(s.ads->fullScreenAdShowing());
  s.frames(29);
  EXPECT_EQ(count(s.eventNames(), "Mediation_Interstitial_Loaded"), 0);
  s.frames(2);
  EXPECT_EQ(count(s.eventNames(), "Mediation_Interstitial_Loaded"), 1);
  // The same call as before, but now one is ready, so it is shown at once and no further request
  // is sent. The opened event follows in the next frame.
  s.facade->CallInterstitialAd();
  EXPECT_TRUE(s.ads->fullScreenAdShowing());
  EXPECT_EQ(count(s.eventNames(), "Mediation_Interstitial_Requested"), 1);
  s.frames(1);
  EXPECT_EQ(count(s.eventNames(), "Mediation_Interstitial_Opened"), 1);
  s.closeFullScreenAd();
  EXPECT_EQ(s.eventNames().back(), "Mediation_Interstitial_Requested");
  // Second from the end: the close is reported before the request that it triggers.
  EXPECT_EQ(s.eventNames().end()[-2], "Mediation_Interstitial_Closed");
}

// Nothing has been loaded in this test, so both show calls must end in a log line and leave the
// screen free.
TEST(Interstitials, ShowingWithNothingReadyOnlyLogs) {
  Services s;
  s.glue->ShowIronInter();
  s.glue->ShowIronRewarded();
  EXPECT_TRUE(s.logged("ad-glue: interstitial is not ready yet"));
  EXPECT_TRUE(s.logged("ad-glue: rewarded video is not available"));
  EXPECT_FALSE(s.ads->fullScreenAdShowing());
}

TEST(Interstitials, NoGlueMeansTheFacadeDropsTheRequest) {
  Services s;
  s.e.destroy(*s.glue);
  // Lets the destruction take effect before the facade is used. Its calls must then do nothing,
  // and must not reach for the destroyed glue.
  s.frames(1);
  s.facade->CallInterstitialAd();
  s.facade->ShowBanner();
  EXPECT_EQ(s.ads->stats().interstitialLoads, 0);
  EXPECT_EQ(s.ads->stats().bannerLoads, 0);
}

// The size matters only in rows where requested is true; the other rows leave it empty.
struct BannerCase {
  BannerType type;
  int screenWidth;
  bool requested;
  engine::AdSize size;
};

class BannerRequests : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerRequests, FollowTheBannerTypeAndTheScreen) {
  ServicesSetup setup;
  setup.bannerType = GetParam().type;
  setup.screenWidth = GetParam().screenWidth;
  Services s(setup);
  // Set on the facade and read back from the client, which shows that the glue passes the facade's
  // position on with the request.
  s.facade->adsPosition = engine::BannerPosition::Top;
  s.glue->RequestBanner();
  EXPECT_EQ(s.ads->stats().bannerLoads, GetParam().requested ? 1 : 0);
  // Without a request there is no size or position to compare.
  if (!GetParam().requested) return;
  EXPECT_EQ(s.ads->bannerSize(), GetParam().size);
  EXPECT_EQ(s.ads->bannerPosition(), engine::BannerPosition::Top);
}

// Builds the expected size with the adaptive flag switched on, since the flag has to match as well
// as the size.
engine::AdSize adaptive() {
  engine::AdSize a = engine::AdSize::adaptiveBanner();
  a.setAdaptive(true);
  return a;
}

// For the custom type the screen width decides, with the border at 720: widths 720 and 1080 ask
// for 720 by 50, while 719 and 640 ask for 320 by 50. The Smart_Banner and Large_Banner types
// request nothing.
INSTANTIATE_TEST_SUITE_P(
    Types, BannerRequests,
    ::testing::Values(BannerCase{BannerType::Custom, 1080, true, engine::AdSize::custom(720, 50)},
                      BannerCase{BannerType::Custom, 720, true, engine::AdSize::custom(720, 50)},
                      BannerCase{BannerType::Custom, 719, true, engine::AdSize::custom(320, 50)},
                      BannerCase{BannerType::Custom, 640, true, engine::AdSize::custom(320, 50)},
                      BannerCase{BannerType::Banner, 1080, true, engine::AdSize::banner()},
                      BannerCase{BannerType::ADAPTIVE, 1080, true, adaptive()},
                      BannerCase{BannerType::Smart_Banner, 1080, false, {}},
                      BannerCase{BannerType::Large_Banner, 1080, false, {}}));

TEST(Banner, StartUpWithTheBannerUnwantedRequestsNoneButShowBannerStillDoes) {
  ServicesSetup setup;
  setup.showBanner = ShowBannerEnum::hideBanner;
  Services s(setup);
  s.glue->CallAds();
  // Two seconds is well past the one-second wait of the start-up, so a banner that was merely late
  // would have been counted.
  s.seconds(2.0);
  EXPECT_EQ(s.ads->stats().bannerLoads, 0);
  // The setting holds back only the request at start-up. With no banner loaded yet, an explicit
  // ShowBanner still asks for one.
  s.facade->ShowBanner();
  EXPECT_EQ(s.ads->stats().bannerLoads, 1);
}

TEST(Banner, StartUpRequestsTheBannerAfterOneSecondOfGameTime) {
  Services s;
  s.glue->CallAds();
  // The checks at 0.9 s and 1.1 s bracket the one-second wait. One more frame then lets the
  // requested banner load and appear.
  s.seconds(0.9);
  EXPECT_EQ(s.ads->stats().bannerLoads, 0);
  s.seconds(0.2);
  EXPECT_EQ(s.ads->stats().bannerLoads, 1);
  s.frames(1);
  EXPECT_TRUE(InitializeIronSource::BannerIsLoaded);
  EXPECT_TRUE(s.ads->bannerShowing());
}

// ShowBanner goes by the BannerIsLoaded flag, not by the client's own state. DestoryBanner unloads
// the banner but leaves the flag set, so the call that follows displays instead of requesting and
// the load count stays at 1.
TEST(Banner, AfterDestroyShowBannerDisplaysInsteadOfRequesting) {
  Services s;
  s.ads->init("key");
  s.glue->RequestBanner();
  s.frames(1);
  ASSERT_TRUE(InitializeIronSource::BannerIsLoaded);
  s.facade->HideBanner();
  EXPECT_FALSE(s.ads->bannerShowing());
  s.facade->DestoryBanner();
  EXPECT_FALSE(s.ads->bannerLoaded());
  EXPECT_TRUE(InitializeIronSource::BannerIsLoaded);
  s.facade->ShowBanner();
  EXPECT_EQ(s.ads->stats().bannerLoads, 1);
}

// With the banner unwanted, ShowBanner takes a loaded banner off the screen but keeps it loaded,
// and HideBanner then destroys it. In the test above, where the banner is wanted, HideBanner only
// hides it.
TEST(Banner, HideWithTheBannerUnwantedDestroysIt) {
  Services s;
  s.ads->init("key");
  s.glue->RequestBanner();
  s.frames(1);
  s.facade->showBanner = ShowBannerEnum::hideBanner;
  s.facade->ShowBanner();
  EXPECT_FALSE(s.ads->bannerShowing());
  EXPECT_TRUE(s.ads->bannerLoaded());
  s.facade->HideBanner();
  EXPECT_FALSE(s.ads->bannerLoaded());
}

TEST(StartUp, CallAdsInitialisesWithTheBuildKeyAndNeverLogsIt) {
  Services s;
  s.glue->CallAds();
  EXPECT_TRUE(s.ads->initialised());
  // Start-up asks for one interstitial and one rewarded video straight away; the banner comes
  // later.
  EXPECT_EQ(s.ads->stats().interstitialLoads, 1);
  EXPECT_EQ(s.ads->stats().rewardedLoads, 1);
  EXPECT_TRUE(s.e.log().contains("integration check"));
  // The log is captured in full, so this covers any line written during start-up, including that
  // of the integration check.
  EXPECT_FALSE(s.e.log().contains("build-key-not-for-logs"));
}

TEST(StartUp, OfflineNoClientCallHappensUntilTheRetryAfterComingOnline) {
  ServicesSetup setup;
  setup.network = engine::SimulatedNetwork::Mode::Offline;
  Services s(setup);
  // The first look at the network comes one second later, while still offline, and must leave the
  // client alone.
  s.starter->CallAdsNow();
  s.seconds(1.5);
  EXPECT_FALSE(s.ads->initialised());
  s.net->setMode(engine::SimulatedNetwork::Mode::Online);
  // The look at 1 s found nothing; the next one comes 31 s later, at 32 s.
  s.seconds(30.4);
  // 1.5 + 30.4 = 31.9 s have passed, just short of the retry at 32 s. Coming online does not start
  // the ads early; the next 0.2 s cross the mark.
  EXPECT_FALSE(s.ads->initialised());
  EXPECT_EQ(s.ads->stats().interstitialLoads, 0);
  s.seconds(0.2);
  EXPECT_TRUE(s.ads->initialised());
}

TEST(StartUp, TheWaitIsRealTimeSoAFrozenGameStillStartsAds) {
  Services s;
  // With game time frozen, a wait counted in game time would not end. The banner's own one-second
  // wait does run on game time, so no banner is expected or checked here.
  s.e.time().setTimeScale(0.0f);
  s.starter->CallAdsNow();
  s.seconds(1.1);
  EXPECT_TRUE(s.ads->initialised());
}

// The fixture already has a facade. Adding another one makes the static instance point to the
// newcomer, although the first still exists.
TEST(StartUp, ALaterFacadeReplacesTheInstanceAndTheScreenNeverSleeps) {
  Services s;
  auto& doomed = s.e.createObject("Doomed");
  auto& second = doomed.addComponent<AdsManager_Vk>();
  EXPECT_EQ(AdsManager_Vk::instance.get(), &second);
  EXPECT_EQ(s.screen->sleepTimeout(), engine::Screen::kNeverSleep);
}

}  // namespace
}  // namespace game::testing
