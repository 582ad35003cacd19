// The ad facade the rest of the game calls: interstitials between screens, the banner, and the
// ad settings chosen in the scene. It forwards to the mediation glue's single instance.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/AdClient.h"

namespace game {

enum class BannerType : std::int32_t {
  Banner = 1,
  Smart_Banner = 2,
  Large_Banner = 3,
  ADAPTIVE = 4,
  Custom = 5
};

enum class ShowBannerEnum : std::int32_t { hideBanner = 0, showBanner = 1 };

}  // namespace game

namespace engine {

// The value's name ("Custom") or its number (5) in scene files.
template <>
struct FieldCodec<game::BannerType> {
  static const char* typeName() { return "banner type"; }
  static void read(const Json& v, game::BannerType& out, LoadContext& ctx);
  static Json write(game::BannerType v);
};

// "showBanner" / "hideBanner", or 1 / 0, in scene files.
template <>
struct FieldCodec<game::ShowBannerEnum> {
  static const char* typeName() { return "banner wish"; }
  static void read(const Json& v, game::ShowBannerEnum& out, LoadContext& ctx);
  static Json write(game::ShowBannerEnum v);
};

}  // namespace engine

namespace game {

class AdsManager_Vk : public engine::Component {
 public:
  static constexpr const char* kTypeName = "AdsManager_Vk";
  static void describe(engine::TypeBuilder<AdsManager_Vk>& t);

  // The facade's single instance; a later facade replaces it.
  static engine::Ref<AdsManager_Vk> instance;

  // The app key for the mediation client. Left empty in scenes: the build settings supply the
  // key, so it never sits in a scene file or a dump.
  std::string ironSourceID;
  engine::BannerPosition adsPosition = engine::BannerPosition::Bottom;
  BannerType bannerType = BannerType::Banner;
  ShowBannerEnum showBanner = ShowBannerEnum::showBanner;

  void awake() override;

  // Shows a ready interstitial, otherwise requests one.
  void CallInterstitialAd();
  // Shows a ready interstitial, otherwise nothing.
  void ShowRewardedInterstitial();
  void ShowMyBanner();
  // Requests the banner until one has loaded; then shows or hides it as `showBanner` wishes.
  void ShowBanner();
  void HideBanner();
  void DestoryBanner();
};

}  // namespace game
