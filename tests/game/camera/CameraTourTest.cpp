// Camera tours: a three-second flight to the marker, a hold, a flight to playerPos and the hand
// back; two tours at once sharing one leg counter; the snap back behind the pivot.
#include <gtest/gtest.h>

#include "tests/game/camera/RigFixture.h"

namespace game::test {
namespace {

using engine::Quat;
using engine::Vec3;

class CameraTourTest : public RigTest {
 protected:
  void SetUp() override {
    RigTest::SetUp();
    marker = &e.createObject("Marker");
    marker->transform().setPosition({20, 5, 0});
    marker->transform().setEulerAngles({30, 90, 0});
    home = &e.createObject("Home");
    home->transform().setPosition({0, 15, -5});
    home->transform().setEulerAngles({60, 0, 0});
    buildCamera();
    rig->playerPos = home;
    frame();
  }
  Vec3 cameraPosition() const { return cameraObject->transform().position(); }
  Quat cameraRotation() const { return cameraObject->transform().rotation(); }
  // Runs frames until the tour state is `moving`; returns the game time then.
  double runUntilTouring(bool moving, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames && rig->isMove != moving; ++i) frame();
    return seconds();
  }

  engine::SceneObject* marker = nullptr;
  engine::SceneObject* home = nullptr;
};

TEST_F(CameraTourTest, FliesToTheMarkerHoldsFliesHomeAndHandsBack) {
  const Vec3 start = cameraPosition();
  const double t0 = seconds();
  rig->SetDefaultCameraPosition(marker);
  EXPECT_FALSE(cam->enabled());
  EXPECT_TRUE(rig->isMove);
  // While the tour runs the rig stands still, whatever the target does.
  const Vec3 pivotBefore = pivotPosition();
  player->transform().setPosition({4, 0, 4});
  frame(90);
  expectNear(cameraPosition(), start + (marker->transform().position() - start) * 0.5f, 1e-3f);
  expectNear(pivotPosition(), pivotBefore);
  frame(95);
  expectNear(cameraPosition(), marker->transform().position());
  EXPECT_LT(engine::angleBetween(cameraRotation(), marker->transform().rotation()), 0.01f);
  EXPECT_EQ(rig->counter, 2);
  frame(150);  // held at the marker
  expectNear(cameraPosition(), marker->transform().position());
  EXPECT_TRUE(rig->isMove);

  const double handBack = runUntilTouring(false);
  EXPECT_NEAR(handBack - t0, 9.0, 2.5 * kFrame);
  EXPECT_EQ(rig->counter, 1);
  EXPECT_TRUE(cam->enabled());
  // The late step of the hand-back frame already put the camera back behind the pivot.
  expectNear(cameraObject->transform().localPosition(), {0, 10, -10});
  EXPECT_GT(glm::distance(cameraPosition(), home->transform().position()), 1.0f);
  frame(10);
  expectNear(pivotPosition(), goal(), 1e-3f);
}

TEST_F(CameraTourTest, TheLastFrameOfTheTourShowsTheHomeMarker) {
  rig->SetDefaultCameraPosition(marker);
  Vec3 last = cameraPosition();
  while (rig->isMove) {
    last = cameraPosition();
    frame();
  }
  expectNear(last, home->transform().position());
}

TEST_F(CameraTourTest, OverlappingToursShareTheLegCounter) {
  engine::SceneObject& other = e.createObject("Other");
  other.transform().setPosition({-10, 8, 3});
  const double t0 = seconds();
  rig->SetDefaultCameraPosition(marker);
  frame(60);
  rig->SetDefaultCameraPosition(&other);
  // The first tour's leg ends at 3 s and the second's at 4 s: two legs, so the rig hands back.
  const double first = runUntilTouring(false);
  EXPECT_NEAR(first - t0, 4.0, 2.5 * kFrame);
  EXPECT_TRUE(cam->enabled());
  // The first tour's return leg was still waiting: at 6 s it starts a tour of its own to
  // playerPos, whose two legs (to playerPos, a hold, playerPos again) end at 15 s.
  const double again = runUntilTouring(true);
  EXPECT_NEAR(again - t0, 6.0, 2.5 * kFrame);
  EXPECT_FALSE(cam->enabled());
  const double last = runUntilTouring(false);
  EXPECT_NEAR(last - t0, 15.0, 4.0 * kFrame);
  EXPECT_EQ(rig->counter, 1);
  frame(600);
  EXPECT_FALSE(rig->isMove);
}

}  // namespace
}  // namespace game::test
