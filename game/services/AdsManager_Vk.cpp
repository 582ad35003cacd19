// The ad facade. Everything goes through the glue's single instance; without one (a scene that
// carries no glue) the requests are dropped.
#include "game/services/AdsManager_Vk.h"

#include <exception>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"
#include "game/services/InitializeIronSource.h"

namespace engine {

namespace {
// Pairs each banner type with its name in scene data. Reading and writing share the table, so a
// new type needs a row here to be readable and to be written by name.
struct BannerTypeName {
  const char* name;
  game::BannerType value;
};
constexpr BannerTypeName kBannerTypes[] = {{"Banner", game::BannerType::Banner},
                                           {"Smart_Banner", game::BannerType::Smart_Banner},
                                           {"Large_Banner", game::BannerType::Large_Banner},
                                           {"ADAPTIVE", game::BannerType::ADAPTIVE},
                                           {"Custom", game::BannerType::Custom}};
}  // namespace

// Accepts the exact, case-sensitive name or the enum's integer value. The first matching row
// returns, so the error call is reached only when no row fits, with `out` still untouched.
void FieldCodec<game::BannerType>::read(const Json& v, game::BannerType& out, LoadContext&) {
  for (const auto& t : kBannerTypes) {
    // The kind of value is tested before it is converted. Numbers are compared in 64 bits, so a
    // large one is not cut down into a valid type.
    if ((v.is_string() && v.get<std::string>() == t.name) ||
        (v.is_number_integer() && v.get<std::int64_t>() == static_cast<std::int64_t>(t.value))) {
      out = t.value;
      return;
    }
  }
  detail::wrongType(v, "banner type (Banner, Smart_Banner, Large_Banner, ADAPTIVE or Custom)");
}

Json FieldCodec<game::BannerType>::write(game::BannerType v) {
  for (const auto& t : kBannerTypes)
    if (t.value == v) return t.name;
  // A value with no row in the table is written as its plain number.
  return static_cast<std::int32_t>(v);
}

// The name or its number is accepted: 1 for showBanner, 0 for hideBanner.
void FieldCodec<game::ShowBannerEnum>::read(const Json& v, game::ShowBannerEnum& out, LoadContext&) {
  if ((v.is_string() && v.get<std::string>() == "showBanner") ||
      (v.is_number_integer() && v.get<std::int64_t>() == 1)) {
    out = game::ShowBannerEnum::showBanner;
  } else if ((v.is_string() && v.get<std::string>() == "hideBanner") ||
             (v.is_number_integer() && v.get<std::int64_t>() == 0)) {
    out = game::ShowBannerEnum::hideBanner;
  } else {
    detail::wrongType(v, "showBanner or hideBanner");
  }
}

Json FieldCodec<game::ShowBannerEnum>::write(game::ShowBannerEnum v) {
  // Any value other than showBanner is written as "hideBanner".
  return v == game::ShowBannerEnum::showBanner ? "showBanner" : "hideBanner";
}

}  // namespace engine

namespace game {

// Set in awake, so the component that awoke last is the one callers reach.
engine::Ref<AdsManager_Vk> AdsManager_Vk::instance;

void AdsManager_Vk::describe(engine::TypeBuilder<AdsManager_Vk>& t) {
  t.field("ironSourceID", &AdsManager_Vk::ironSourceID)
      .field("adsPosition", &AdsManager_Vk::adsPosition)
      .field("bannerType", &AdsManager_Vk::bannerType)
      .field("showBanner", &AdsManager_Vk::showBanner)
      .op("CallInterstitialAd", &AdsManager_Vk::CallInterstitialAd)
      .op("ShowRewardedInterstitial", &AdsManager_Vk::ShowRewardedInterstitial)
      .op("ShowMyBanner", &AdsManager_Vk::ShowMyBanner)
      .op("ShowBanner", &AdsManager_Vk::ShowBanner)
      .op("HideBanner", &AdsManager_Vk::HideBanner)
      .op("DestoryBanner", &AdsManager_Vk::DestoryBanner);
}

void AdsManager_Vk::awake() {
  // Assigned outside the try block, so the facade can be reached even if the set-up below fails.
  instance = this;
  // Ads must never take the game down; a failure here is only worth a log line.
  try {
    if (engine::Screen* screen = engine::Screen::find(engine()))
      screen->setSleepTimeout(engine::Screen::kNeverSleep);
    // Keeps this object through scene changes, so `instance` still has its component in the next
    // scene. An exception from the screen call above would skip this step.
    engine().keepAcrossLoads(object());
  } catch (const std::exception& e) {
    engine().log().error(e.what());
  }
}

// Shows an interstitial if one is ready; otherwise it only asks for a load. That call shows
// nothing itself, and a later one can show the ad once it has arrived.
void AdsManager_Vk::CallInterstitialAd() {
  engine().log().debug("Ads: CallInterstitialAd");
  InitializeIronSource* glue = InitializeIronSource::instance.get();
  if (!glue) return;
  if (glue->HasIronSourceInter()) {
    glue->ShowIronInter();
  } else {
    glue->LoadIronInter();
  }
}

// Uses the same interstitial as CallInterstitialAd, but does nothing when none is ready: no load
// is requested.
void AdsManager_Vk::ShowRewardedInterstitial() {
  InitializeIronSource* glue = InitializeIronSource::instance.get();
  if (glue && glue->HasIronSourceInter()) glue->ShowIronInter();
}

void AdsManager_Vk::ShowMyBanner() {
  ShowBanner();
}

// Without a loaded banner this requests one, whatever the showBanner field says. Once one is
// loaded the field decides, so a scene set to hideBanner hides the banner through this same call.
void AdsManager_Vk::ShowBanner() {
  InitializeIronSource* glue = InitializeIronSource::instance.get();
  if (!glue) return;
  if (!InitializeIronSource::BannerIsLoaded) {
    glue->RequestBanner();
  } else if (showBanner == ShowBannerEnum::showBanner) {
    glue->ShowBanner();
  } else {
    glue->HideBanner();
  }
}

// The field picks how the banner goes away: with showBanner it is hidden, with hideBanner it is
// destroyed. Before a banner has loaded there is nothing to remove, and the call returns.
void AdsManager_Vk::HideBanner() {
  InitializeIronSource* glue = InitializeIronSource::instance.get();
  if (!glue || !InitializeIronSource::BannerIsLoaded) return;
  if (showBanner == ShowBannerEnum::showBanner) {
    glue->HideBanner();
  } else {
    glue->DestroyBanner();
  }
}

// Destroys a loaded banner whatever the showBanner field says, unlike HideBanner.
void AdsManager_Vk::DestoryBanner() {
  InitializeIronSource* glue = InitializeIronSource::instance.get();
  if (glue && InitializeIronSource::BannerIsLoaded) glue->DestroyBanner();
}

}  // namespace game
