// The screen: device profiles, safe areas scaled to the drawn surface and turned with it, and a
// clear error for an unknown profile.
#include "engine/platform/Screen.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace engine {
namespace {

TEST(ScreenTest, ProfilesGiveTheirSizeAndSafeArea) {
  const Screen phone(*Screen::profile("phone"));
  EXPECT_EQ(phone.width(), 1080);
  EXPECT_EQ(phone.height(), 2340);
  EXPECT_EQ(phone.safeArea(), (ScreenRect{0, 0, 1080, 2340}));
  const Screen notch(*Screen::profile("notch"));
  // The notch profile keeps 100 pixels clear at both ends of its height: 2340 - 100 - 100 = 2140.
  EXPECT_EQ(notch.safeArea(), (ScreenRect{0, 100, 1080, 2140}));
  EXPECT_EQ(notch.currentResolution().width, 1080);
}

struct SurfaceCase {
  const char* name;
  const char* device;
  int width, height;
  // The expected safe area as x, y, width and height, in pixels of the drawn surface and not of
  // the device.
  ScreenRect area;
};

class ScreenSurface : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(ScreenSurface, InsetsScaleWithTheSurfaceAndTurnWithIt) {
  Screen s(*Screen::profile(GetParam().device));
  s.setPixelSize(GetParam().width, GetParam().height);
  EXPECT_EQ(s.safeArea(), GetParam().area);
}

// At half size the notch insets shrink from 100 to 50, leaving 1170 - 100 = 1070. On the turned
// surface they move to the left and right ends, so x is 100 and the width 2340 - 200 = 2140. The
// other two profiles have no insets and give the whole surface.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, ScreenSurface,
    ::testing::Values(SurfaceCase{"HalfSizeWindow", "notch", 540, 1170, {0, 50, 540, 1070}},
                      SurfaceCase{"TurnedLeft", "notch", 2340, 1080, {100, 0, 2140, 1080}},
                      SurfaceCase{"PlainPhoneTurned", "phone", 2340, 1080, {0, 0, 2340, 1080}},
                      SurfaceCase{"DesktopFollowsTheWindow", "desktop", 800, 600, {0, 0, 800, 600}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ScreenTest, ChangingTheDeviceDropsAHandSetSafeArea) {
  Screen s(*Screen::profile("phone"));
  s.setSafeArea({0, 200, 1080, 1940});
  EXPECT_EQ(s.safeArea().y, 200.0f);
  // The area set by hand starts at 200 and the notch profile's at 100, so 100 afterwards shows the
  // old override is gone.
  s.setDevice(*Screen::profile("notch"));
  EXPECT_EQ(s.safeArea().y, 100.0f);
}

TEST(ScreenTest, InstallNamesTheUnknownProfileAndTheKnownOnes) {
  Engine e;
  e.log().setConsole(false);
  try {
    Screen::install(e, "tablet");
    FAIL() << "no error";
  } catch (const std::invalid_argument& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("'tablet'"), std::string::npos) << text;
    EXPECT_NE(text.find("phone, notch, desktop"), std::string::npos) << text;
  }
  // The failed install must leave no screen behind in the engine, so a later install starts fresh.
  EXPECT_EQ(Screen::find(e), nullptr);
  EXPECT_EQ(Screen::install(e, "").device().name, "phone");
}

}  // namespace
}  // namespace engine
