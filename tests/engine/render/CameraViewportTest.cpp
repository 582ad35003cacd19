// Screen pixels to a camera's viewport: measured against the engine's screen, or the phone the
// headless run stands in for when there is none.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"

namespace engine {
namespace {

class CameraViewportTest : public ::testing::Test {
 protected:
  void SetUp() override { e.log().setConsole(false); }
  Camera& camera() { return e.createObject("Camera").addComponent<Camera>(); }
  Engine e;
};

TEST_F(CameraViewportTest, PixelsBecomeFractionsOfTheScreensSize) {
  Screen::install(e, "phone").setPixelSize(540, 1170);
  const Camera& cam = camera();
  EXPECT_EQ(cam.pixelRect(), Vec4(0, 0, 540, 1170));
  EXPECT_EQ(cam.screenToViewportPoint({270, 1170, 4}), Vec3(0.5f, 1.0f, 4.0f));
  // A pointer move is converted the same way, so a drag across half the width reads 0.5.
  EXPECT_EQ(cam.screenToViewportPoint({-270, 117, 0}), Vec3(-0.5f, 0.1f, 0.0f));
}

TEST_F(CameraViewportTest, WithoutAScreenThePhoneProfileGivesTheSize) {
  const Camera& cam = camera();
  EXPECT_EQ(cam.pixelRect(), Vec4(0, 0, 1080, 2340));
  EXPECT_EQ(cam.screenToViewportPoint({108, 234, 0}), Vec3(0.1f, 0.1f, 0.0f));
}

}  // namespace
}  // namespace engine
