// The game's screens laid out on every device profile, upright and turned, in process on the real
// assets: no control sits under the banner's strip at the bottom of the screen or outside the safe
// area, and the loading panel covers the whole screen (fitted to nothing, so never fitted twice).
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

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
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct ScreenCase {
  std::string scene;
  std::vector<std::string> dialogs;  // opened one at a time, each checked on its own
};

// A device profile, upright or turned to landscape (the phone on its side, notch on the left).
struct Profile {
  std::string device;
  bool turned = false;
};

std::string profileName(const ::testing::TestParamInfo<Profile>& info) {
  return info.param.device + (info.param.turned ? "_turned" : "");
}

class ScreensRunTest : public ::testing::TestWithParam<Profile> {
 protected:
  void SetUp() override {
    app::RuntimeConfig config;
    config.assetsRoot = std::filesystem::path(SIGHTLINE_SOURCE_DIR) / "assets";
    config.consoleLog = false;
    config.network = "offline";
    config.launchPages = false;
    runtime_ = std::make_unique<app::Runtime>(config);
    runtime_->openStore();
    auto& screen = engine::Screen::install(e(), GetParam().device);
    if (GetParam().turned) screen.setPixelSize(screen.height(), screen.width());
  }
  engine::Engine& e() { return runtime_->engine(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e().step(kFrame);
  }
  void open(const std::string& scene) {
    engine::SceneManager::of(e()).loadScene(scene);
    frames(3);
  }

  // The banner as the ad overlay draws it: 50 of 360 points high, 320 wide, centred on the safe
  // area's bottom edge.
  engine::UiRect bannerStrip() {
    const auto& screen = engine::Screen::of(e());
    const auto* ads = e().findService<engine::AdClient>();
    EXPECT_NE(ads, nullptr);
    const engine::Vec2 size{static_cast<float>(screen.width()), static_cast<float>(screen.height())};
    return ads ? app::bannerStrip(*ads, size, screen.safeArea()) : engine::UiRect{};
  }

  // Every control on screen now: active buttons (less the full-screen backdrops that only
  // swallow taps), the stick's element and the "tap to start" pill.
  std::vector<std::pair<std::string, engine::UiRect>> controls() {
    std::vector<std::pair<std::string, engine::UiRect>> out;
    auto& ui = engine::UiSystem::of(e());
    const auto& screen = engine::Screen::of(e());
    for (engine::SceneObject* o : e().allObjects()) {
      if (!o->activeInHierarchy()) continue;
      // The coin count is no control, but it must not run off the screen either.
      const bool coins = o->name() == "Value" && o->parent() && o->parent()->name() == "Coins";
      const bool control = o->getComponent<engine::Button>() || o->getComponent<engine::Joystick>() ||
                           o->name() == "Hint" || coins;
      if (!control) continue;
      const auto r = ui.screenRectOf(e(), *o);
      if (!r) continue;
      const bool backdrop = r->size().x >= 0.95f * static_cast<float>(screen.width()) &&
                            r->size().y >= 0.8f * static_cast<float>(screen.height());
      if (!backdrop) out.emplace_back(o->path(), *r);
    }
    return out;
  }

  void expectControlsClear(const std::string& where) {
    const engine::UiRect strip = bannerStrip();
    const auto safe = engine::Screen::of(e()).safeArea();
    EXPECT_GE(strip.min.y, safe.y - 0.5f) << where << ": the banner reaches under the home bar";
    const auto found = controls();
    EXPECT_FALSE(found.empty()) << where;
    for (const auto& [path, r] : found) {
      const bool underBanner = r.min.y < strip.max.y && r.max.x > strip.min.x && r.min.x < strip.max.x;
      EXPECT_FALSE(underBanner) << where << ": " << path << " reaches down to y " << r.min.y
                                << ", the banner covers up to " << strip.max.y;
      EXPECT_GE(r.min.y, safe.y - 0.5f) << where << ": " << path << " below the safe area";
      EXPECT_LE(r.max.y, safe.y + safe.height + 0.5f) << where << ": " << path << " above the safe area";
      EXPECT_GE(r.min.x, safe.x - 0.5f) << where << ": " << path;
      EXPECT_LE(r.max.x, safe.x + safe.width + 0.5f) << where << ": " << path;
    }
  }

  std::unique_ptr<app::Runtime> runtime_;
};

TEST_P(ScreensRunTest, NoControlSitsUnderTheBannerOrOutsideTheSafeArea) {
  const std::vector<ScreenCase> cases = {
      {"MainMenu", {"Canvas/SettingsDialog", "Canvas/QuitDialog"}},
      {"LevelSelection", {}},
      {"CharacterStore", {"Canvas/NotEnoughCoins"}},
      {"Level 3",
       {"Canvas/PauseDialog", "Canvas/FailedDialog", "Canvas/CompleteDialog", "Canvas/ExtraTimeOffer"}},
      {"Level 2", {"Canvas/PauseDialog", "Canvas/CompleteDialog"}},
  };
  for (const auto& c : cases) {
    open(c.scene);
    expectControlsClear(c.scene);
    for (const auto& dialog : c.dialogs) {
      engine::SceneObject* d = e().find(dialog);
      ASSERT_NE(d, nullptr) << dialog;
      d->setActive(true);
      frames(1);
      expectControlsClear(c.scene + " " + dialog);
      d->setActive(false);
    }
  }
  // Tapped away, the objective leaves the stick and the pause button.
  open("Level 3");
  e().service<engine::Input>().queueClick("Canvas/ObjectiveDialog");
  frames(2);
  ASSERT_FALSE(e().find("Canvas/ObjectiveDialog")->activeSelf());
  expectControlsClear("Level 3 in play");
}

TEST_P(ScreensRunTest, TheLoadingPanelCoversTheWholeScreenAndWaitsBeforeItShowsItsText) {
  for (const std::string scene : {"MainMenu", "LevelSelection", "CharacterStore", "Level 3"}) {
    open(scene);
    engine::SceneObject* panel = nullptr;
    for (engine::SceneObject* o : e().allObjects())
      if (o->name() == "Loading" && o->parent() && o->parent()->name() == "Canvas") panel = o;
    ASSERT_NE(panel, nullptr) << scene << ": the loading panel is a child of the canvas";
    panel->setActive(true);
    frames(1);
    const auto r = engine::UiSystem::of(e()).screenRectOf(e(), *panel);
    ASSERT_TRUE(r.has_value());
    const auto& screen = engine::Screen::of(e());
    EXPECT_NEAR(r->min.x, 0.0f, 0.5f) << scene;
    EXPECT_NEAR(r->min.y, 0.0f, 0.5f) << scene;
    EXPECT_NEAR(r->max.x, static_cast<float>(screen.width()), 0.5f) << scene;
    EXPECT_NEAR(r->max.y, static_cast<float>(screen.height()), 0.5f) << scene;
    engine::SceneObject* content = panel->findChild("Content");
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(content->activeSelf()) << scene << ": a load over in a few frames shows no \"Loading 0%\"";
    frames(30);  // half a second
    EXPECT_TRUE(content->activeSelf()) << scene << ": a longer load shows its progress";
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreensRunTest,
                         ::testing::Values(Profile{"phone"}, Profile{"notch"}, Profile{"desktop"},
                                           Profile{"phone", true}, Profile{"notch", true}),
                         profileName);

}  // namespace
