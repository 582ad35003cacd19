// An engine with the platform clients the services talk to (ads with no latency, analytics in
// memory, a simulated network, a phone screen) and the services object the menus carry: ad
// facade and glue, start-up, analytics facade, the rewarded flow and the offline checker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/EventList.h"
#include "engine/input/Input.h"
#include "engine/platform/AdClient.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/NetworkService.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SimulatedNetwork.h"
#include "engine/store/MemoryStore.h"
#include "game/GameTypes.h"
#include "game/services/AdsInitilizer.h"
#include "game/services/AdsManager_Vk.h"
#include "game/services/CheckInternetConnectivity.h"
#include "game/services/FirebaseAnalyticsGameFunctions.h"
#include "game/services/InitializeIronSource.h"
#include "game/services/InternetChecker.h"
#include "game/services/RewardVideoAdCaller.h"
#include "game/services/WatchRewardedVideoAd.h"

namespace game::testing {

// The fixed time step of every simulated frame; seconds() converts with the same value.
inline constexpr double kFrame = 1.0 / 60.0;

// Read while Services is being constructed, so a test changes these fields first and then passes
// the setup in.
struct ServicesSetup {
  // With no latency a requested ad is there after a frame, and the short durations let
  // closeFullScreenAd() finish in about 60 frames for a rewarded video.
  engine::AdSettings ads{.loadLatency = 0.0, .interstitialDuration = 0.5, .rewardedDuration = 1.0};
  engine::SimulatedNetwork::Mode network = engine::SimulatedNetwork::Mode::Online;
  int screenWidth = 1080;
  BannerType bannerType = BannerType::Banner;
  ShowBannerEnum showBanner = ShowBannerEnum::showBanner;
};

// Builds the platform services first, then the components that use them, then the button with its
// two markers. The test drives everything by stepping frames and looks at the results through the
// pointers, the markers and the captured log.
class Services {
 public:
  explicit Services(const ServicesSetup& setup = {}) {
    e.log().setConsole(false);
    // Capture starts before any service exists, so logCount() and logged() also see lines written
    // during construction.
    e.log().startCapture();
    registerGameTypes(e.types());
    input = &e.emplaceService<engine::Input>();
    // The engine registers the store under its interface. The downcast is valid because the object
    // is created as a MemoryStore in this same statement.
    store = &static_cast<engine::MemoryStore&>(
        e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>()));
    auto sim = std::make_unique<engine::SimulatedNetwork>(setup.network);
    // Taken before the move below, which leaves sim empty. Tests use this pointer to set reply
    // times and count pings on the network the services talk to.
    net = sim.get();
    network = &e.emplaceService<engine::NetworkService>(std::move(sim), "192.0.2.10");
    // A copy, so changing the width stays within this fixture.
    engine::DeviceProfile phone = *engine::Screen::profile("phone");
    phone.width = setup.screenWidth;
    screen = &e.emplaceService<engine::Screen>(phone);
    ads = &e.emplaceService<engine::AdClient>(e.log(), setup.ads);
    ads->setBuildAppKey("build-key-not-for-logs");
    analytics = &e.emplaceService<engine::AnalyticsClient>(e.log(), e.time(), std::nullopt);

    root = &e.createObject("Services");
    facade = &root->addComponent<AdsManager_Vk>();
    // Set before the first frame runs at the end of the constructor, so the start-up already sees
    // the chosen banner settings.
    facade->bannerType = setup.bannerType;
    facade->showBanner = setup.showBanner;
    glue = &root->addComponent<InitializeIronSource>();
    starter = &root->addComponent<AdsInitilizer>();
    levelEvents = &root->addComponent<FirebaseAnalyticsGameFunctions>();
    watch = &root->addComponent<WatchRewardedVideoAd>();
    check = &root->addComponent<CheckInternetConnectivity>();
    checker = &e.createObject("Checker", root).addComponent<InternetChecker>();
    offlinePanel = &e.createObject("OfflinePanel", &checker->object());
    // Starts hidden, so finding it active later means something has shown it.
    offlinePanel->setActive(false);
    checker->internetPanel = offlinePanel;

    button = &e.createObject("RewardButton");
    caller = &button->addComponent<RewardVideoAdCaller>();
    // Both markers start inactive and each list only activates its own, so activeSelf() tells
    // which of the two lists has run.
    success = &e.createObject("SuccessMarker");
    success->setActive(false);
    failure = &e.createObject("FailureMarker");
    failure->setActive(false);
    caller->OnWatchVideoSuccess.add(*success, "SceneObject", "setActive", true);
    caller->OnWatchVideoFailed.add(*failure, "SceneObject", "setActive", true);
    // Runs the first frame here, so a test never begins on components that have not been through
    // one.
    frames(1);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  // Rounds to the nearest frame: 0.2 s becomes 12 frames. Plain truncation could lose a frame when
  // the division lands just below a whole number.
  void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
  // Runs frames while a full-screen ad is up: the engine holds the game until it closes itself.
  void closeFullScreenAd() {
    // The cap of 10000 frames, about 167 s of game time, keeps an ad that never closes from
    // hanging the test. Reaching it raises no error, so the checks after the call have to notice.
    for (int i = 0; i < 10000 && ads->fullScreenAdShowing(); ++i) e.step(kFrame);
  }

  int logCount(const std::string& fragment) const {
    int n = 0;
    // Adds 1 per matching line, however often the fragment occurs in it.
    for (const auto& line : e.log().captured()) n += line.text.find(fragment) != std::string::npos;
    return n;
  }
  bool logged(const std::string& line) const {
    // Needs the entire text to match, unlike the fragment search in logCount().
    for (const auto& l : e.log().captured())
      if (l.text == line) return true;
    return false;
  }
  // Keeps the stored order and any repeated names, so a test can compare whole sequences.
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& ev : analytics->events()) names.push_back(ev.name);
    return names;
  }

  // Mutable so that the const readers above can reach the log through it. The pointers below own
  // nothing and are of no use once the engine is gone.
  mutable engine::Engine e;
  engine::Input* input = nullptr;
  engine::MemoryStore* store = nullptr;
  engine::SimulatedNetwork* net = nullptr;
  engine::NetworkService* network = nullptr;
  engine::Screen* screen = nullptr;
  engine::AdClient* ads = nullptr;
  engine::AnalyticsClient* analytics = nullptr;
  engine::SceneObject* root = nullptr;
  AdsManager_Vk* facade = nullptr;
  InitializeIronSource* glue = nullptr;
  AdsInitilizer* starter = nullptr;
  FirebaseAnalyticsGameFunctions* levelEvents = nullptr;
  WatchRewardedVideoAd* watch = nullptr;
  CheckInternetConnectivity* check = nullptr;
  InternetChecker* checker = nullptr;
  engine::SceneObject* offlinePanel = nullptr;
  engine::SceneObject* button = nullptr;
  RewardVideoAdCaller* caller = nullptr;
  engine::SceneObject* success = nullptr;
  engine::SceneObject* failure = nullptr;
};

}  // namespace game::testing
