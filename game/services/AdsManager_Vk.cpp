// Ad facade: single instance that survives scene changes; every request is written to the log.
#include "game/services/AdsManager_Vk.h"

#include <exception>
#include <string>

#include "engine/core/Engine.h"

namespace game {

engine::Ref<AdsManager_Vk> AdsManager_Vk::instance;

void AdsManager_Vk::describe(engine::TypeBuilder<AdsManager_Vk>& t) {
  t.op("CallInterstitialAd", &AdsManager_Vk::CallInterstitialAd)
      .op("ShowRewardedInterstitial", &AdsManager_Vk::ShowRewardedInterstitial)
      .op("ShowMyBanner", &AdsManager_Vk::ShowMyBanner)
      .op("ShowBanner", &AdsManager_Vk::ShowBanner)
      .op("HideBanner", &AdsManager_Vk::HideBanner)
      .op("DestoryBanner", &AdsManager_Vk::DestoryBanner);
}

void AdsManager_Vk::awake() {
  instance = this;
  // Ads must never take the game down; a failure here is only worth a log line.
  try {
    engine().dontDestroyOnLoad(object());
  } catch (const std::exception& e) {
    engine().log().error(std::string("Ads: ") + e.what());
  }
}

void AdsManager_Vk::logRequest(const char* operation) {
  engine().log().info(std::string("Ads: ") + operation);
}

void AdsManager_Vk::CallInterstitialAd() {
  logRequest("CallInterstitialAd");
}
void AdsManager_Vk::ShowRewardedInterstitial() {
  logRequest("ShowRewardedInterstitial");
}
void AdsManager_Vk::ShowMyBanner() {
  logRequest("ShowMyBanner");
}
void AdsManager_Vk::ShowBanner() {
  logRequest("ShowBanner");
}
void AdsManager_Vk::HideBanner() {
  logRequest("HideBanner");
}
void AdsManager_Vk::DestoryBanner() {
  logRequest("DestoryBanner");
}

}  // namespace game
