// The mediation glue: starts the ad client, makes the banner, interstitial and rewarded-video
// requests, and turns the client's callbacks into log lines, analytics events and game actions.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscription.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/AdClient.h"

namespace game {

class InitializeIronSource : public engine::Component {
 public:
  static constexpr const char* kTypeName = "InitializeIronSource";
  static void describe(engine::TypeBuilder<InitializeIronSource>& t);

  // Every line the glue writes starts with this.
  static constexpr std::string_view kLogTag = "ad-glue: ";

  static engine::Ref<InitializeIronSource> instance;
  // True once the client reported a loaded banner; only the glue's creation clears it.
  static bool BannerIsLoaded;

  void awake() override;
  // Subscribes the client's 21 callbacks on every enable and drops them on disable (and so
  // before destruction): one subscription each, however often the glue is toggled.
  void onEnable() override;
  void onDisable() override;

  void CallAds();
  void RequestBanner();
  void ShowBanner();
  void HideBanner();
  void DestroyBanner();
  void LoadIronInter();
  bool HasIronSourceInter();
  void ShowIronInter();
  void LoadRewarded();
  bool HasIronSourceRewarded();
  void ShowIronRewarded();

  // The client's callbacks.
  void BannerAdLoadedEvent();
  void BannerAdLoadFailedEvent(const engine::AdError& error);
  void BannerAdClickedEvent();
  void BannerAdScreenPresentedEvent();
  void BannerAdScreenDismissedEvent();
  void BannerAdLeftApplicationEvent();
  void RewardedVideoAvailabilityChangedEvent(bool canShowAd);
  void RewardedVideoAdOpenedEvent();
  void RewardedVideoAdStartedEvent();
  void RewardedVideoAdEndedEvent();
  void RewardedVideoAdRewardedEvent(const engine::AdPlacement& ssp);
  void RewardedVideoAdClosedEvent();
  void RewardedVideoAdShowFailedEvent(const engine::AdError& error);
  void RewardedVideoAdClickedEvent(const engine::AdPlacement& ssp);
  void InterstitialAdReadyEvent();
  void InterstitialAdLoadFailedEvent(const engine::AdError& error);
  void InterstitialAdShowSucceededEvent();
  void InterstitialAdShowFailedEvent(const engine::AdError& error);
  void InterstitialAdClickedEvent();
  void InterstitialAdOpenedEvent();
  void InterstitialAdClosedEvent();

 private:
  engine::Routine bannerAfterStart();
  engine::AdClient* client();
  void say(std::string_view text);

  engine::SubscriptionSet subscriptions_;
};

}  // namespace game
