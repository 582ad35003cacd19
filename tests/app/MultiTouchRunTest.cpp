// Two fingers on the real gameplay interface, in process: a thumb on the stick walks the player
// while another finger presses and lifts the pause button, and both take effect in the same
// frames; a second finger closes a full-screen ad while the first rests on the screen.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/AdOverlay.h"
#include "app/Runtime.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Joystick.h"
#include "engine/platform/AdClient.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiSystem.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class MultiTouchRunTest : public ::testing::Test {
 protected:
  void SetUp() override { start("offline"); }
  void start(const std::string& network) {
    app::RuntimeConfig config;
    config.assetsRoot = std::filesystem::path(SIGHTLINE_SOURCE_DIR) / "assets";
    config.consoleLog = false;
    config.network = network;
    config.launchPages = false;
    runtime_ = std::make_unique<app::Runtime>(config);
    runtime_->openStore();
    engine::Screen::install(e(), "phone");
  }
  engine::Engine& e() { return runtime_->engine(); }
  engine::Input& input() { return e().service<engine::Input>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e().step(kFrame);
  }
  bool active(const std::string& path) {
    const engine::SceneObject* o = e().find(path);
    return o && o->activeInHierarchy();
  }
  engine::Vec2 centreOf(const std::string& path) {
    const engine::SceneObject* o = e().find(path);
    if (!o) return engine::Vec2(-1.0f);
    const auto rect = engine::UiSystem::of(e()).screenRectOf(e(), *o);
    return rect ? rect->center() : engine::Vec2(-1.0f);
  }
  float playerX() { return e().find("Player")->transform().position().x; }

  std::unique_ptr<app::Runtime> runtime_;
};

TEST_F(MultiTouchRunTest, ATapOnPauseWhileTheStickIsHeldPausesAndTheWalkGoesOnUntilThen) {
  engine::SceneManager::of(e()).loadScene("Level 3");
  frames(3);
  input().queueClick("Canvas/ObjectiveDialog");
  // The stick is the player's once the camera's preview of the guard is over.
  for (int i = 0; i < 600 && !active("Canvas/Hud/Controls/Joystick"); ++i) frames(1);
  ASSERT_TRUE(active("Canvas/Hud/Controls/Joystick"));
  frames(5);
  const auto* stick = e().find("Canvas/Hud/Controls/Joystick")->getComponent<engine::Joystick>();
  const engine::Vec2 thumb = centreOf("Canvas/Hud/Controls/Joystick");
  const engine::Vec2 pause = centreOf("Canvas/Hud/PauseButton");
  ASSERT_GT(pause.x, 0.0f);

  input().queueTouch(1, engine::TouchPhase::Began, thumb);
  frames(1);
  input().queueTouch(1, engine::TouchPhase::Moved, thumb + engine::Vec2(stick->radius, 0.0f));
  frames(10);
  ASSERT_TRUE(stick->dragging);
  const float walked = playerX();

  // A second finger goes down on the pause button: the walk goes on under the thumb.
  input().queueTouch(2, engine::TouchPhase::Began, pause);
  frames(5);
  EXPECT_TRUE(stick->dragging) << "the button's finger left the stick alone";
  EXPECT_EQ(stick->finger(), 1);
  EXPECT_EQ(engine::UiSystem::of(e()).pressed(2), e().find("Canvas/Hud/PauseButton"));
  EXPECT_GT(playerX() - walked, 0.05f) << "the player kept walking right while the button was held";
  EXPECT_FALSE(active("Canvas/PauseDialog"));

  // It lifts: the pause comes in that very frame, with the thumb still down.
  input().queueTouch(2, engine::TouchPhase::Ended, pause);
  frames(1);
  EXPECT_TRUE(active("Canvas/PauseDialog"));
  EXPECT_NE(input().findTouch(1), nullptr);
  input().queueTouch(1, engine::TouchPhase::Ended, thumb);
  frames(1);
  EXPECT_TRUE(active("Canvas/PauseDialog"));
}

// The ad's close button is no primary-pointer control: a thumb resting on the screen (pointer 1,
// the primary) must not keep another finger's tap on the button from closing the ad.
class AdCloseTouchRunTest : public MultiTouchRunTest {
 protected:
  void SetUp() override { start("online"); }
};

TEST_F(AdCloseTouchRunTest, ASecondFingerOnTheCloseButtonClosesTheAdWhileTheFirstRests) {
  auto* ads = e().findService<engine::AdClient>();
  ASSERT_NE(ads, nullptr);
  const engine::Subscription closer = app::closeAdsByTouch(e());
  engine::SceneManager::of(e()).loadScene("MainMenu");
  ads->init(ads->buildAppKey());
  ads->loadInterstitial();
  for (int i = 0; i < 600 && !ads->isInterstitialReady(); ++i) frames(1);
  ASSERT_TRUE(ads->isInterstitialReady());
  ads->showInterstitial();
  for (int i = 0; i < 600 && ads->fullScreenAdShowing() && !ads->closeButtonAvailable(); ++i) frames(1);
  ASSERT_TRUE(ads->fullScreenAdShowing());
  ASSERT_TRUE(ads->closeButtonAvailable());

  const auto& screen = engine::Screen::of(e());
  const engine::Vec2 size(static_cast<float>(screen.width()), static_cast<float>(screen.height()));
  const engine::UiRect close = app::adCloseButton(size);
  const engine::Vec2 rest(size.x * 0.5f, size.y * 0.1f);
  ASSERT_FALSE(close.contains(rest));
  input().queueTouch(1, engine::TouchPhase::Began, rest);
  frames(1);
  EXPECT_TRUE(ads->fullScreenAdShowing()) << "a touch beside the button leaves the ad up";
  input().queueTouch(2, engine::TouchPhase::Began, close.center());
  frames(1);
  EXPECT_FALSE(ads->fullScreenAdShowing()) << "the second finger's tap on the button closes it";
  EXPECT_NE(input().findTouch(1), nullptr);
}

}  // namespace
