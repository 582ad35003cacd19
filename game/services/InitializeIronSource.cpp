// The mediation glue. The client answers at frame boundaries on the main thread, so the
// handlers may touch scene objects (the reward message) directly.
#include "game/services/InitializeIronSource.h"

#include <exception>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/EventList.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "game/services/AdsManager_Vk.h"
#include "game/services/CustomAnalytics.h"
#include "game/services/WatchRewardedVideoAd.h"

namespace game {

// Stands between the game and the ad client. CallAds initialises the client and starts the first
// loads, the Show and Has methods act on what the client holds at that moment, and results come
// back through the handlers that onEnable subscribes. BannerIsLoaded links the two directions: the
// loaded handler sets it and the delayed banner request reads it. Banner settings and an optional
// app key come from the current AdsManager_Vk, while a granted reward leaves as a message to the
// object noted in WatchRewardedVideoAd. CallAds has to run before an ad can be expected, since
// init happens only there.
engine::Ref<InitializeIronSource> InitializeIronSource::instance;
bool InitializeIronSource::BannerIsLoaded = false;

namespace {
constexpr int kCustomWideWidth = 720;
constexpr int kCustomNarrowWidth = 320;
constexpr int kCustomHeight = 50;
}  // namespace

void InitializeIronSource::describe(engine::TypeBuilder<InitializeIronSource>& t) {
  using G = InitializeIronSource;
  t.op("CallAds", &G::CallAds)
      .op("RequestBanner", &G::RequestBanner)
      .op("ShowBanner", &G::ShowBanner)
      .op("HideBanner", &G::HideBanner)
      .op("DestroyBanner", &G::DestroyBanner)
      .op("LoadIronInter", &G::LoadIronInter)
      .op("HasIronSourceInter", &G::HasIronSourceInter)
      .op("ShowIronInter", &G::ShowIronInter)
      .op("LoadRewarded", &G::LoadRewarded)
      .op("HasIronSourceRewarded", &G::HasIronSourceRewarded)
      .op("ShowIronRewarded", &G::ShowIronRewarded);
}

// Looked up anew on each use instead of being stored. The result is null in a run without an ad
// client, so callers test it before use.
engine::AdClient* InitializeIronSource::client() {
  return engine::AdClient::find(engine());
}

void InitializeIronSource::say(std::string_view text) {
  std::string line(kLogTag);
  line += text;
  engine().log().info(line);
}

void InitializeIronSource::awake() {
  instance = this;
  // A static outlives the component. Without this reset, a glue created later would inherit true
  // from the earlier one, and bannerAfterStart would skip its request.
  BannerIsLoaded = false;
}

void InitializeIronSource::onEnable() {
  engine::AdClient* ads = client();
  if (!ads) {
    say("no ad client in this run; ads stay off");
    return;
  }
  // The handles live in `subscriptions_`: dropped on disable, so an enable after a disable
  // subscribes each handler once again instead of twice.
  subscriptions_.clear();
  // Adapts a member function to a callback that forwards whatever the event passes, so handlers
  // with no argument, a bool, an error or a placement all fit. The callback holds a bare `this`,
  // so no subscription may outlive the component; clearing the set in onDisable keeps to that.
  auto on = [this](auto method) { return [this, method](const auto&... args) { (this->*method)(args...); }; };
  using G = InitializeIronSource;
  auto& s = subscriptions_;
  s.add(ads->onBannerLoaded.subscribe(on(&G::BannerAdLoadedEvent)));
  s.add(ads->onBannerLoadFailed.subscribe(on(&G::BannerAdLoadFailedEvent)));
  s.add(ads->onBannerClicked.subscribe(on(&G::BannerAdClickedEvent)));
  s.add(ads->onBannerScreenPresented.subscribe(on(&G::BannerAdScreenPresentedEvent)));
  s.add(ads->onBannerScreenDismissed.subscribe(on(&G::BannerAdScreenDismissedEvent)));
  s.add(ads->onBannerLeftApplication.subscribe(on(&G::BannerAdLeftApplicationEvent)));
  s.add(ads->onRewardedAvailabilityChanged.subscribe(on(&G::RewardedVideoAvailabilityChangedEvent)));
  s.add(ads->onRewardedOpened.subscribe(on(&G::RewardedVideoAdOpenedEvent)));
  s.add(ads->onRewardedStarted.subscribe(on(&G::RewardedVideoAdStartedEvent)));
  s.add(ads->onRewardedEnded.subscribe(on(&G::RewardedVideoAdEndedEvent)));
  s.add(ads->onRewardedRewarded.subscribe(on(&G::RewardedVideoAdRewardedEvent)));
  s.add(ads->onRewardedClosed.subscribe(on(&G::RewardedVideoAdClosedEvent)));
  s.add(ads->onRewardedShowFailed.subscribe(on(&G::RewardedVideoAdShowFailedEvent)));
  s.add(ads->onRewardedClicked.subscribe(on(&G::RewardedVideoAdClickedEvent)));
  s.add(ads->onInterstitialReady.subscribe(on(&G::InterstitialAdReadyEvent)));
  s.add(ads->onInterstitialLoadFailed.subscribe(on(&G::InterstitialAdLoadFailedEvent)));
  s.add(ads->onInterstitialShowSucceeded.subscribe(on(&G::InterstitialAdShowSucceededEvent)));
  s.add(ads->onInterstitialShowFailed.subscribe(on(&G::InterstitialAdShowFailedEvent)));
  s.add(ads->onInterstitialClicked.subscribe(on(&G::InterstitialAdClickedEvent)));
  s.add(ads->onInterstitialOpened.subscribe(on(&G::InterstitialAdOpenedEvent)));
  s.add(ads->onInterstitialClosed.subscribe(on(&G::InterstitialAdClosedEvent)));
}

void InitializeIronSource::onDisable() {
  subscriptions_.clear();
}

// --- requests ------------------------------------------------------------------------------

void InitializeIronSource::CallAds() {
  // A throw from any step skips the steps after it: if init fails, neither the banner routine nor
  // the two loads start. The catch ends with this call and does not cover bannerAfterStart once
  // that has resumed from its wait.
  try {
    engine::AdClient* ads = client();
    if (!ads) {
      say("no ad client in this run; ads stay off");
      return;
    }
    ads->validateIntegration();
    const AdsManager_Vk* facade = AdsManager_Vk::instance.get();
    // The key set on the facade wins when it is not empty; a missing facade or an empty field
    // falls back to the key from the build.
    const std::string& key =
        facade && !facade->ironSourceID.empty() ? facade->ironSourceID : ads->buildAppKey();
    ads->init(key);
    // The banner waits a second, while the interstitial and rewarded requests go out within this
    // call. All three must follow init.
    startRoutine(bannerAfterStart());
    LoadIronInter();
    LoadRewarded();
  } catch (const std::exception& e) {
    say(e.what());
  }
}

engine::Routine InitializeIronSource::bannerAfterStart() {
  co_await engine::WaitSeconds{1.0};
  // Fetched after the wait, not before it: the facade may be replaced or destroyed during that
  // second, and its banner wish may change. The flag is tested late too, because a banner
  // requested by another call may have loaded meanwhile.
  const AdsManager_Vk* facade = AdsManager_Vk::instance.get();
  if (facade && facade->showBanner == ShowBannerEnum::showBanner && !BannerIsLoaded) RequestBanner();
}

// Asks only for a load; success arrives later in BannerAdLoadedEvent. Without a client or a facade
// there is nowhere to ask or no settings to use, so it returns quietly.
void InitializeIronSource::RequestBanner() {
  engine::AdClient* ads = client();
  const AdsManager_Vk* facade = AdsManager_Vk::instance.get();
  if (!ads || !facade) return;
  engine::AdSize size;
  switch (facade->bannerType) {
    case BannerType::Banner: size = engine::AdSize::banner(); break;
    case BannerType::ADAPTIVE:
      size = engine::AdSize::adaptiveBanner();
      size.setAdaptive(true);
      break;
    case BannerType::Custom: {
      const engine::Screen* screen = engine::Screen::find(engine());
      // A missing screen counts as width 0 and so takes the narrow size.
      const int width = screen ? screen->currentResolution().width : 0;
      // Two fixed widths, not a scaled one: a 1080-wide screen gets 720 by 50, exactly 720 also
      // gets 720, and 719 gets 320 by 50.
      size = engine::AdSize::custom(width >= kCustomWideWidth ? kCustomWideWidth : kCustomNarrowWidth,
                                    kCustomHeight);
      break;
    }
    case BannerType::Smart_Banner:
    case BannerType::Large_Banner:
    default:
      // These sizes were never asked for by the game's layouts; no banner is requested.
      return;
  }
  ads->loadBanner(size, facade->adsPosition);
}

void InitializeIronSource::ShowBanner() {
  if (engine::AdClient* ads = client()) ads->displayBanner();
}

void InitializeIronSource::HideBanner() {
  if (engine::AdClient* ads = client()) ads->hideBanner();
}

void InitializeIronSource::DestroyBanner() {
  if (engine::AdClient* ads = client()) ads->destroyBanner();
}

void InitializeIronSource::LoadIronInter() {
  if (engine::AdClient* ads = client()) ads->loadInterstitial();
  CustomAnalytics::logDesignEvent(engine(), "Mediation_Interstitial_Requested");
}

bool InitializeIronSource::HasIronSourceInter() {
  engine::AdClient* ads = client();
  return ads && ads->isInterstitialReady();
}

void InitializeIronSource::ShowIronInter() {
  if (HasIronSourceInter()) {
    // Needs no null test of its own, because HasIronSourceInter answers true only when a client
    // was found. ShowIronRewarded relies on the same rule.
    client()->showInterstitial();
  } else {
    say("interstitial is not ready yet");
  }
}

void InitializeIronSource::LoadRewarded() {
  engine::AdClient* ads = client();
  // A video that is already available is kept and not requested again, so repeated calls do no
  // extra work.
  if (ads && !ads->isRewardedVideoAvailable()) ads->loadRewardedVideo();
}

bool InitializeIronSource::HasIronSourceRewarded() {
  engine::AdClient* ads = client();
  return ads && ads->isRewardedVideoAvailable();
}

void InitializeIronSource::ShowIronRewarded() {
  if (HasIronSourceRewarded()) {
    client()->showRewardedVideo();
  } else {
    say("rewarded video is not available");
  }
}

// --- callbacks -----------------------------------------------------------------------------

void InitializeIronSource::BannerAdLoadedEvent() {
  // From here on bannerAfterStart makes no request of its own.
  BannerIsLoaded = true;
}
// Leaves BannerIsLoaded untouched, so a failed first load still lets a later request through.
void InitializeIronSource::BannerAdLoadFailedEvent(const engine::AdError&) {}
void InitializeIronSource::BannerAdClickedEvent() {}
void InitializeIronSource::BannerAdScreenPresentedEvent() {}
void InitializeIronSource::BannerAdScreenDismissedEvent() {}
void InitializeIronSource::BannerAdLeftApplicationEvent() {}

void InitializeIronSource::RewardedVideoAvailabilityChangedEvent(bool canShowAd) {
  // The value is only logged. HasIronSourceRewarded asks the client afresh, so no stored copy can
  // go stale.
  say(std::string("I got RewardedVideoAvailabilityChangedEvent, value = ") + (canShowAd ? "True" : "False"));
}

void InitializeIronSource::RewardedVideoAdOpenedEvent() {
  say("I got RewardedVideoAdOpenedEvent");
}

void InitializeIronSource::RewardedVideoAdStartedEvent() {
  say("I got RewardedVideoAdStartedEvent");
}

void InitializeIronSource::RewardedVideoAdEndedEvent() {
  say("I got RewardedVideoAdEndedEvent");
}

// The one place where a reward is passed on. Amount and name reach the log only; the message
// carries neither, so the receiver decides what a watched video is worth.
void InitializeIronSource::RewardedVideoAdRewardedEvent(const engine::AdPlacement& ssp) {
  say("I got RewardedVideoAdRewardedEvent, amount = " + std::to_string(ssp.rewardAmount) +
      " name = " + ssp.rewardName);
  // A flow whose button has gone with its scene gets nothing: the message finds no object.
  engine::sendMessage(WatchRewardedVideoAd::callBackObject, "VideoWatches");
}

void InitializeIronSource::RewardedVideoAdClosedEvent() {
  // Closing grants nothing by itself, so a video closed without the reward callback sends no
  // message.
  say("I got RewardedVideoAdClosedEvent");
}

void InitializeIronSource::RewardedVideoAdShowFailedEvent(const engine::AdError& error) {
  say("I got RewardedVideoAdShowFailedEvent, code :  " + std::to_string(error.code) +
      ", description : " + error.description);
}

void InitializeIronSource::RewardedVideoAdClickedEvent(const engine::AdPlacement& ssp) {
  say("I got RewardedVideoAdClickedEvent, name = " + ssp.rewardName);
}

void InitializeIronSource::InterstitialAdReadyEvent() {
  CustomAnalytics::logDesignEvent(engine(), "Mediation_Interstitial_Loaded");
  say("I got InterstitialAdReadyEvent");
}

void InitializeIronSource::InterstitialAdLoadFailedEvent(const engine::AdError& error) {
  say("I got InterstitialAdLoadFailedEvent, code: " + std::to_string(error.code) +
      ", description : " + error.description);
}

void InitializeIronSource::InterstitialAdShowSucceededEvent() {
  say("I got InterstitialAdShowSucceededEvent");
}

void InitializeIronSource::InterstitialAdShowFailedEvent(const engine::AdError& error) {
  say("I got InterstitialAdShowFailedEvent, code :  " + std::to_string(error.code) +
      ", description : " + error.description);
}

void InitializeIronSource::InterstitialAdClickedEvent() {
  say("I got InterstitialAdClickedEvent");
}

void InitializeIronSource::InterstitialAdOpenedEvent() {
  CustomAnalytics::logDesignEvent(engine(), "Mediation_Interstitial_Opened");
  say("I got InterstitialAdOpenedEvent");
}

void InitializeIronSource::InterstitialAdClosedEvent() {
  CustomAnalytics::logDesignEvent(engine(), "Mediation_Interstitial_Closed");
  // Requests the replacement as soon as an interstitial closes. The analytics for one full round
  // therefore read Requested, Loaded, Opened, Closed, and then Requested again for the next ad.
  LoadIronInter();
  say("I got InterstitialAdClosedEvent");
}

}  // namespace game
