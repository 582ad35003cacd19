// The ad facade the rest of the game calls. For now it only records what it was asked; the
// mediation glue fills in the real requests.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class AdsManager_Vk : public engine::Component {
 public:
  static constexpr const char* kTypeName = "AdsManager_Vk";
  static void describe(engine::TypeBuilder<AdsManager_Vk>& t);

  // The facade's single instance; a later facade replaces it.
  static engine::Ref<AdsManager_Vk> instance;

  void awake() override;

  void CallInterstitialAd();
  void ShowRewardedInterstitial();
  void ShowMyBanner();
  void ShowBanner();
  void HideBanner();
  void DestoryBanner();

 private:
  void logRequest(const char* operation);
};

}  // namespace game
