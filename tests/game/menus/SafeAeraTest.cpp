// The safe-area fit: anchors are the safe area's corners over the screen size, offsets are left
// alone, and a turned or changed screen is followed on the next frame.
#include "game/menus/SafeAera.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace game {
namespace {

using engine::ScreenRect;
using engine::Vec2;

// Checks how SafeAera turns the screen's safe area into the anchors of its RectTransform. The
// fixture puts both components on one panel over a Screen service; a test changes the screen,
// steps the engine by one frame of this length and reads the anchors. The step is essential,
// because the fit happens in the frame and not when the screen changes or the component is
// created.
constexpr double kFrame = 1.0 / 60.0;

class SafeAeraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    screen = &e.emplaceService<engine::Screen>(*engine::Screen::profile("phone"));
    auto& panel = e.createObject("Panel");
    rect = &panel.addComponent<engine::RectTransform>();
    // Offsets other than zero, so a fit that overwrote them would be noticed.
    rect->offsetMin = {12, 8};
    rect->offsetMax = {-12, -8};
    fit = &panel.addComponent<SafeAera>();
  }
  engine::Engine e;
  engine::Screen* screen = nullptr;
  engine::RectTransform* rect = nullptr;
  SafeAera* fit = nullptr;
};

// The area is x, y, width and height in pixels; min and max are the expected anchors. For
// NotchTopAndBottom, min.y is 100 / 2340 = 0.042735 and max.y is (100 + 2140) / 2340 = 0.957265.
struct FitCase {
  const char* name;
  int width, height;
  ScreenRect area;
  Vec2 min, max;
};

// Takes the parameter interface alone, since SafeAeraTest already brings in ::testing::Test and
// TestWithParam would add a second one.
class SafeAeraCases : public SafeAeraTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(SafeAeraCases, AnchorsAreTheSafeAreaOverTheScreen) {
  const FitCase& c = GetParam();
  screen->setPixelSize(c.width, c.height);
  screen->setSafeArea(c.area);
  e.step(kFrame);
  EXPECT_NEAR(rect->anchorMin.x, c.min.x, 5e-6f);
  EXPECT_NEAR(rect->anchorMin.y, c.min.y, 5e-6f);
  EXPECT_NEAR(rect->anchorMax.x, c.max.x, 5e-6f);
  EXPECT_NEAR(rect->anchorMax.y, c.max.y, 5e-6f);
  EXPECT_EQ(fit->safeArea, c.area);
  EXPECT_EQ(fit->rectTransform.get(), rect);
  // The offsets from the anchors are the scene's.
  EXPECT_EQ(rect->offsetMin, Vec2(12, 8));
  EXPECT_EQ(rect->offsetMax, Vec2(-12, -8));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SafeAeraCases,
    ::testing::Values(
        FitCase{"WholeScreen", 1080, 2340, {0, 0, 1080, 2340}, {0, 0}, {1, 1}},
        FitCase{"NotchTopAndBottom", 1080, 2340, {0, 100, 1080, 2140}, {0, 0.0427350f}, {1, 0.9572650f}},
        FitCase{"LandscapeNotchLeft", 2340, 1080, {100, 0, 2140, 1080}, {0.0427350f, 0}, {0.9572650f, 1}},
        FitCase{"OddInsets", 1125, 2436, {0, 102, 1125, 2202}, {0, 102.0f / 2436}, {1, 2304.0f / 2436}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SafeAeraTest, NotchProfileGivesTheRoundedFiveDecimalAnchors) {
  screen->setDevice(*engine::Screen::profile("notch"));
  e.step(kFrame);
  // The tolerance for y is half a unit of the fifth decimal: 100 / 2340 = 0.0427350 lies just
  // inside 0.04274 ± 0.000005.
  EXPECT_NEAR(fit->minAnchor.x, 0.0f, 1e-6f);
  EXPECT_NEAR(fit->minAnchor.y, 0.04274f, 5e-6f);
  EXPECT_NEAR(fit->maxAnchor.x, 1.0f, 1e-6f);
  EXPECT_NEAR(fit->maxAnchor.y, 0.95726f, 5e-6f);
}

TEST_F(SafeAeraTest, DoesNothingWhenCreatedAndFollowsATurnOnTheNextFrame) {
  screen->setDevice(*engine::Screen::profile("notch"));
  // Created above, before any frame: the scene's anchors still stand.
  EXPECT_EQ(rect->anchorMin, Vec2(0.5f, 0.5f));
  e.step(kFrame);
  ASSERT_NEAR(rect->anchorMin.y, 100.0f / 2340, 1e-6f);
  // Swapping width and height turns the insets too: the 100 pixels at the bottom and top move to
  // the left and right, so max.x becomes (2340 - 100) / 2340.
  screen->setPixelSize(2340, 1080);
  EXPECT_NEAR(rect->anchorMin.y, 100.0f / 2340, 1e-6f);  // not before the next frame
  e.step(kFrame);
  EXPECT_NEAR(rect->anchorMin.x, 100.0f / 2340, 1e-6f);
  EXPECT_NEAR(rect->anchorMin.y, 0.0f, 1e-6f);
  EXPECT_NEAR(rect->anchorMax.x, 2240.0f / 2340, 1e-6f);
  EXPECT_NEAR(rect->anchorMax.y, 1.0f, 1e-6f);
}

TEST_F(SafeAeraTest, StopsFittingWhileInactive) {
  e.step(kFrame);
  fit->object().setActive(false);
  // Changed while the panel is off: the next frame must leave the anchors as the first one set
  // them, and the frame after reactivation must catch up with the new area.
  screen->setSafeArea({0, 200, 1080, 1940});
  e.step(kFrame);
  EXPECT_EQ(rect->anchorMin, Vec2(0, 0));
  fit->object().setActive(true);
  e.step(kFrame);
  EXPECT_NEAR(rect->anchorMin.y, 200.0f / 2340, 1e-6f);
}

}  // namespace
}  // namespace game
