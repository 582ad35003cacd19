// The top-down rig in play: set-up and placement behind the pivot, the scroll-wheel zoom, the
// coasting turn after a drag, panning through the proxy and the slow flight back, and panning
// switched off.
#include "game/camera/TopDownCamera.h"

#include "engine/ui/Slider.h"
#include "game/camera/ExampleScript.h"
#include "game/camera/PanHelperScript.h"
#include "tests/game/camera/RigFixture.h"

namespace game::test {
namespace {

using engine::Vec3;

class TopDownCameraTest : public RigTest {};

TEST_F(TopDownCameraTest, CreationHandsTheSettingsToTheRigAndPlacesTheCameraBehindThePivot) {
  player->transform().setPosition({3, 0, 4});
  buildCamera([](TopDownCamera& c) {
    c.yRotOffset = 90.0f;
    c.panSpeed = 12.0f;
  });
  EXPECT_EQ(cameraObject->parent(), pivot);
  EXPECT_EQ(rig->target.get(), player);
  EXPECT_EQ(rig->cam.get(), cam);
  EXPECT_EQ(rig->panSpeed, 12.0f);
  EXPECT_EQ(rig->yTargetOffset, 1.0f);
  EXPECT_NEAR(yaw(), 90.0f, 1e-3f);
  frame();
  // The pivot starts on the goal; the camera sits 10 up and 10 behind it, in its turned axes.
  expectNear(pivotPosition(), {3, 1, 4});
  expectNear(cameraObject->transform().localPosition(), {0, 10, -10});
  expectNear(cameraObject->transform().position(), {-7, 11, 4});
  expectNear(cameraObject->transform().forward(), glm::normalize(Vec3(10, -10, 0)));
}

TEST_F(TopDownCameraTest, TrackingFollowsTheTargetAlmostAtOnce) {
  buildCamera();
  frame();
  player->transform().setPosition({2, 0, -1});
  frame(3);
  expectNear(pivotPosition(), goal(), 1e-3f);
  EXPECT_FLOAT_EQ(rig->smoothTime, 0.3f);
}

TEST_F(TopDownCameraTest, ScrollingUpStepsTheZoomTargetToItsMinimumOneStepAFrame) {
  buildCamera();
  EXPECT_FLOAT_EQ(cam->targetZoom, 6.5f);
  float fov = lens->fieldOfView;
  for (float expected : {5.8f, 5.1f, 4.4f, 3.7f, 3.0f, 3.0f}) {
    input->queueScroll(4.0f);  // however far the wheel turns
    frame();
    EXPECT_NEAR(cam->targetZoom, expected, 1e-5f);
    EXPECT_NEAR(cam->zoomIncrement, 0.7f, 1e-6f);
    // The field of view follows at zoomSpeed (1 per second) of the remaining way.
    fov += (cam->targetZoom - fov) * kDt;
    EXPECT_NEAR(lens->fieldOfView, fov, 1e-4f);
  }
  for (int i = 0; i < 30; ++i) {
    input->queueScroll(1.0f);
    frame();
  }
  EXPECT_EQ(cam->targetZoom, 3.0f);
}

TEST_F(TopDownCameraTest, ScrollingDownFromTheStartEndsAtTheMaximum) {
  buildCamera([](TopDownCamera& c) { c.zoomEnabled = false; });
  const float fov = lens->fieldOfView;
  for (int i = 0; i < 4; ++i) {
    input->queueScroll(-0.1f);
    frame();
  }
  EXPECT_NEAR(cam->targetZoom, 9.3f, 1e-5f);
  for (int i = 0; i < 20; ++i) {
    input->queueScroll(-1.0f);
    frame();
  }
  EXPECT_EQ(cam->targetZoom, 10.0f);
  // With the zoom off the target still moves, but the lens keeps its field of view.
  EXPECT_EQ(lens->fieldOfView, fov);
}

TEST_F(TopDownCameraTest, ReleasedDragCoastsAtTheSmoothedSpeedAndDiesAway) {
  buildCamera();
  frame();
  input->queueMouseButton(1, true);
  constexpr int kDragFrames = 6;
  for (int i = 0; i < kDragFrames; ++i) {
    const float before = yaw();
    input->queueMouseDelta({-1.0f, 0.0f});
    frame();
    // One unit of drag turns the pivot by rotationSpeed (5) degrees a frame.
    EXPECT_NEAR(yawChange(before, yaw()), -5.0f, 1e-3f);
    EXPECT_TRUE(rig->isDragging);
    EXPECT_FALSE(input->cursorVisible());
  }
  // The smoothed drag speed after six frames of the same drag.
  const float avg = 1.0f - std::pow(1.0f - 5.0f * kDt, static_cast<float>(kDragFrames));
  EXPECT_NEAR(rig->avgSpeed.x, avg, 1e-5f);

  input->queueMouseButton(1, false);
  float before = yaw();
  frame();
  EXPECT_FALSE(rig->isDragging);
  EXPECT_TRUE(input->cursorVisible());
  float change = yawChange(before, yaw());
  EXPECT_NEAR(change, -5.0f * avg * (1.0f - 5.0f * kDt), 1e-3f);
  for (int i = 0; i < 10; ++i) {
    before = yaw();
    frame();
    const float next = yawChange(before, yaw());
    // Each frame the speed loses clamp(dt * 5) of itself.
    EXPECT_NEAR(next / change, 1.0f - 5.0f * kDt, 1e-3f);
    change = next;
  }
  frame(600);
  EXPECT_LT(std::abs(rig->speed.x), 1e-6f);
}

TEST_F(TopDownCameraTest, MiddleButtonPansThroughTheProxyAndTheRightButtonFliesBackSlowly) {
  buildCamera();
  frame();
  input->queuePointer({540, 1170});
  input->queueMouseButton(2, true);
  frame();
  EXPECT_FALSE(rig->trackPlayer);
  EXPECT_FALSE(input->cursorVisible());
  ASSERT_TRUE(rig->panHelper);
  auto* proxy = rig->panHelper->getComponent<PanHelperScript>();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->dragSpeed, 15.0f);
  EXPECT_EQ(proxy->cam.get(), lens);
  expectNear(rig->panHelper->transform().position(), pivotPosition());
  frame();  // the proxy starts: the drag is measured from here

  // A tenth of the (phone-sized) screen to the right moves the goal 1.5 to the left.
  const Vec3 before = pivotPosition();
  input->queuePointer({540 + 108, 1170});
  frame();
  EXPECT_FLOAT_EQ(proxy->dis, 108.0f);
  expectNear(rig->panHelper->transform().position(), before + Vec3(-1.5f, 0, 0));
  // The pivot follows the proxy by dt * 8 of the way a frame, and the target no longer.
  expectNear(pivotPosition(), before + Vec3(-1.5f, 0, 0) * (8.0f * kDt));
  player->transform().setPosition({0, 0, 6});
  frame(120);
  expectNear(pivotPosition(), before + Vec3(-1.5f, 0, 0), 1e-3f);
  input->queueMouseButton(2, false);
  frame();
  EXPECT_TRUE(input->cursorVisible());
  EXPECT_TRUE(rig->panHelper);  // kept until the return

  input->queueMouseButton(1, true);
  frame();
  input->queueMouseButton(1, false);
  EXPECT_TRUE(rig->trackPlayer);
  EXPECT_TRUE(rig->returning);
  EXPECT_FALSE(rig->panHelper);
  EXPECT_FLOAT_EQ(rig->smoothTime, 30.0f);
  // Slow: a sixth of a second on, the pivot is still well short of the goal.
  frame(10);
  EXPECT_GT(glm::distance(pivotPosition(), goal()), 1.0f);
  int frames = 0;
  while (rig->returning && frames < 600) {
    frame();
    ++frames;
  }
  EXPECT_FALSE(rig->returning);
  EXPECT_LT(glm::distance(pivotPosition(), goal()), 0.01f);
  frame();
  EXPECT_FLOAT_EQ(rig->smoothTime, 0.3f);
}

TEST_F(TopDownCameraTest, WithPanningDisabledTheButtonsNeitherPanNorReturn) {
  buildCamera([](TopDownCamera& c) { c.panningEnabled = false; });
  rig->smoothTime = 0.7f;
  frame();
  input->queueMouseButton(2, true);
  frame();
  input->queueMouseButton(2, false);
  input->queueMouseButton(1, true);
  frame();
  input->queueMouseButton(1, false);
  frame();
  EXPECT_TRUE(rig->trackPlayer);
  EXPECT_FALSE(rig->returning);
  EXPECT_FALSE(rig->panHelper);
  EXPECT_FLOAT_EQ(rig->smoothTime, 0.7f);
  EXPECT_TRUE(input->cursorVisible());
}

TEST_F(TopDownCameraTest, SlidersSetTheHeightAndDepthEveryFrame) {
  auto& heightSlider = e.createObject("Height").addComponent<engine::Slider>();
  auto& depthSlider = e.createObject("Depth").addComponent<engine::Slider>();
  for (engine::Slider* s : {&heightSlider, &depthSlider}) {
    s->minimum = 2.0f;
    s->maximum = 20.0f;
  }
  heightSlider.setValue(6.0f);
  depthSlider.setValue(4.0f);
  buildCamera();
  auto& binding = cameraObject->addComponent<ExampleScript>();
  binding.heightSlider = &heightSlider;
  binding.depthSlider = &depthSlider;
  frame();
  EXPECT_EQ(cam->height, 6.0f);
  EXPECT_EQ(cam->depth, 4.0f);
  expectNear(cameraObject->transform().localPosition(), {0, 6, -4});
  heightSlider.setValue(15.0f);
  depthSlider.setValue(12.0f);
  frame();
  EXPECT_EQ(cam->height, 15.0f);
  EXPECT_EQ(cam->depth, 12.0f);
  expectNear(cameraObject->transform().localPosition(), {0, 15, -12});
}

}  // namespace
}  // namespace game::test
