// Interstitial pacing of the simulated ad client: a show asked for within the pacing of the last
// interstitial on screen is answered as capped, logged, and keeps the ready ad for later.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Subscription.h"
#include "engine/platform/AdClient.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class AdPacingTest : public ::testing::Test {
 protected:
  AdClient& install(double pacing) {
    e.log().setConsole(false);
    e.log().startCapture();
    AdSettings settings;
    settings.interstitialPacing = pacing;
    settings.loadLatency = 0.5;
    settings.interstitialDuration = 5.0;
    ads = &e.emplaceService<AdClient>(e.log(), settings);
    subs.add(ads->onInterstitialOpened.subscribe([this] { events.push_back("Opened"); }));
    subs.add(ads->onInterstitialClosed.subscribe([this] { events.push_back("Closed"); }));
    subs.add(ads->onInterstitialShowFailed.subscribe(
        [this](const AdError& err) { events.push_back("ShowFailed " + std::to_string(err.code)); }));
    ads->init("key");
    return *ads;
  }

  void seconds(double s) {
    for (double t = 0.0; t < s; t += kFrame) e.step(kFrame);
  }
  // Loads an interstitial and waits until it is ready.
  void ready() {
    ads->loadInterstitial();
    for (int i = 0; i < 600 && !ads->isInterstitialReady(); ++i) e.step(kFrame);
    ASSERT_TRUE(ads->isInterstitialReady());
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const auto& ev : events) n += ev == name ? 1 : 0;
    return n;
  }

  Engine e;
  AdClient* ads = nullptr;
  std::vector<std::string> events;
  engine::SubscriptionSet subs;  // dropped before the engine that owns the client
};

TEST_F(AdPacingTest, AShowInsideThePacingIsCappedLoggedAndKeepsTheAdReady) {
  install(60.0);
  ready();
  ads->showInterstitial();
  e.step(kFrame);
  EXPECT_TRUE(ads->fullScreenAdShowing());
  seconds(6.0);  // the ad closes itself after 5 s
  ASSERT_FALSE(ads->fullScreenAdShowing());
  ready();

  ads->showInterstitial();  // about 7 s after the first
  e.step(kFrame);
  EXPECT_FALSE(ads->fullScreenAdShowing());
  EXPECT_EQ(count("ShowFailed 524"), 1);
  EXPECT_TRUE(ads->isInterstitialReady()) << "a capped show must not use up the ready ad";
  EXPECT_EQ(ads->stats().interstitialShows, 1);
  bool logged = false;
  for (const auto& line : e.log().captured())
    logged = logged || line.text.find("Show capped") != std::string::npos;
  EXPECT_TRUE(logged);

  seconds(54.0);  // 61 s after the first show
  ads->showInterstitial();
  e.step(kFrame);
  EXPECT_TRUE(ads->fullScreenAdShowing());
  EXPECT_EQ(count("Opened"), 2);
  EXPECT_EQ(ads->stats().interstitialShows, 2);
}

TEST_F(AdPacingTest, WithoutPacingEveryRequestShows) {
  install(0.0);
  ready();
  ads->showInterstitial();
  e.step(kFrame);
  seconds(6.0);
  ready();
  ads->showInterstitial();
  e.step(kFrame);
  EXPECT_EQ(count("Opened"), 2);
  EXPECT_EQ(count("ShowFailed 524"), 0);
}

}  // namespace
}  // namespace engine
