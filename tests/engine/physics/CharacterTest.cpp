// A walker moved by writing its transform every physics step, as the player is: walls stop it,
// the floor holds it, trigger volumes see it pass, and it never drifts once code stops moving it.
#include <algorithm>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace engine::test {
namespace {

// Moves its object by `speed` world units per second in every physics step, like the joystick.
class Walker : public Component {
 public:
  static constexpr const char* kTypeName = "Walker";
  static void describe(TypeBuilder<Walker>& /*t*/) {}
  Vec3 speed{0.0f};
  void physicsUpdate() override { object().transform().translate(speed * engine().time().deltaTime()); }
};

class Character : public PhysicsTest {
 protected:
  Character() {
    box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    box("Wall", {3.5f, 1.5f, 0}, {1, 3, 10});  // its face is at x = 3
    SceneObject& p = object("Player", {-5, 1, 0});
    auto& capsule = p.addComponent<CapsuleCollider>();
    capsule.setRadius(0.5f);
    capsule.setHeight(2.0f);
    body = &p.addComponent<Rigidbody>();
    body->setCharacterMotion(true);
    body->setFreezeRotation(true, true, true);
    walker = &p.addComponent<Walker>();
    player = &p;
  }
  Vec3 at() const { return player->transform().position(); }

  SceneObject* player = nullptr;
  Rigidbody* body = nullptr;
  Walker* walker = nullptr;
};

TEST_F(Character, WalkIntoAWallStopsAtItWithoutPassingOrJitteringAndStaysOnTheFloor) {
  walker->speed = {3, 0, 0};
  float maxX = -100.0f, minY = 100.0f, maxY = -100.0f;
  std::vector<float> lastX;
  for (int i = 0; i < 250; ++i) {
    steps(1);
    maxX = std::max(maxX, at().x);
    minY = std::min(minY, at().y);
    maxY = std::max(maxY, at().y);
    if (i >= 200) lastX.push_back(at().x);
  }
  EXPECT_LE(maxX, 2.5f + 0.005f) << "the capsule's side never goes into the wall";
  EXPECT_NEAR(lastX.back(), 2.5f, 0.01f);
  const auto [lo, hi] = std::minmax_element(lastX.begin(), lastX.end());
  EXPECT_LT(*hi - *lo, 1e-3f) << "pressed against the wall it stands still";
  EXPECT_GT(minY, 1.0f - 0.01f) << "it does not sink into the floor";
  EXPECT_LT(maxY, 1.0f + 0.01f) << "nor bounce off it";
}

TEST_F(Character, WalkingFreelyCoversTheDistanceCodeAskedFor) {
  walker->speed = {0, 0, 2};
  steps(50);
  EXPECT_NEAR(at().z, 2.0f, 0.01f);
  EXPECT_NEAR(at().x, -5.0f, 1e-4f);
}

TEST_F(Character, StopsDeadWhenCodeStopsMovingIt) {
  walker->speed = {3, 0, 0};
  steps(40);
  walker->speed = Vec3(0.0f);
  steps(1);
  const Vec3 stopped = at();
  steps(50);
  EXPECT_NEAR(glm::distance(at(), stopped), 0.0f, 1e-3f);
  EXPECT_NEAR(std::abs(body->velocity().x) + std::abs(body->velocity().z), 0.0f, 1e-4f);

  // Pressed into the wall and released, it does not spring back from it either.
  walker->speed = {3, 0, 0};
  steps(200);
  walker->speed = Vec3(0.0f);
  steps(1);
  const float x = at().x;
  steps(50);
  EXPECT_NEAR(at().x, x, 1e-3f);
}

TEST_F(Character, SlidesAlongAWallItMeetsAtAnAngle) {
  player->transform().setPosition({2, 1, 0});
  walker->speed = {3, 0, 3};
  steps(50);
  EXPECT_LE(at().x, 2.5f + 0.005f);
  EXPECT_NEAR(at().z, 3.0f, 0.05f) << "the sideways part of the move carries on at full speed";
}

TEST_F(Character, FallsUntilTheFloorHoldsItWhileWalking) {
  player->transform().setPosition({-5, 3, 0});
  walker->speed = {1, 0, 0};
  steps(100);
  EXPECT_NEAR(at().y, 1.0f, 0.01f);
  EXPECT_NEAR(at().x, -3.0f, 0.01f);
  EXPECT_NEAR(body->velocity().y, 0.0f, 0.05f);
}

TEST_F(Character, LongMoveIsATeleport) {
  steps(2);
  player->transform().setPosition({6, 1, 0});  // beyond the wall
  steps(5);
  EXPECT_NEAR(at().x, 6.0f, 1e-4f);
}

TEST_F(Character, QueriesBetweenStepsSeeWhereCodePutIt) {
  steps(2);
  player->transform().setPosition({-4, 1, 0});
  RaycastHit hit;
  ASSERT_TRUE(world->raycast({-10, 1, 0}, {1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_EQ(hit.object, player);
  EXPECT_NEAR(hit.point.x, -4.5f, 1e-4f);
  steps(1);
  EXPECT_NEAR(at().x, -4.0f, 1e-4f);
}

// A collider on a child of the walker moves with it: neither the walker's own sweep nor the
// solver may push the walker off it (it used to creep along +Z for ever with no input).
TEST_F(Character, CollidersOnItsOwnChildrenNeverPushTheWalker) {
  SceneObject& held = object("Held", {-5, 1, 0.4f});
  held.setParent(player);
  box("Crate", {0, 0, 0}, {0.8f, 0.8f, 0.8f}).object().setParent(&held, false);
  SceneObject& trigger = object("Reach", {-5, 1, 0});
  trigger.setParent(player);
  trigger.addComponent<SphereCollider>().setTrigger(true);
  auto& log = trigger.addComponent<ContactLog>();
  steps(130);
  EXPECT_NEAR(at().x, -5.0f, 1e-4f);
  EXPECT_NEAR(at().z, 0.0f, 1e-4f) << "no input, no move";
  EXPECT_EQ(log.count("enter Player"), 0) << "its own trigger does not report the walker";

  walker->speed = {3, 0, 0};
  steps(250);
  EXPECT_NEAR(at().x, 2.5f, 0.01f) << "the wall still stops it";
  EXPECT_NEAR(at().z, 0.0f, 1e-3f);
}

TEST_F(Character, TriggerVolumeSeesTheWalkerPassThrough) {
  BoxCollider& zoneBox = box("Zone", {-1.5f, 1, 0}, {1, 2, 4});  // x from -2 to -1
  zoneBox.setTrigger(true);
  auto& log = zoneBox.object().addComponent<ContactLog>();
  std::vector<float> enterX, exitX;
  log.hook = [&](const std::string& kind, SceneObject&) {
    if (kind == "enter") enterX.push_back(at().x);
    if (kind == "exit") exitX.push_back(at().x);
  };
  walker->speed = {3, 0, 0};
  steps(150);
  ASSERT_EQ(enterX.size(), 1u);
  ASSERT_EQ(exitX.size(), 1u);
  // The capsule (radius 0.5) touches the zone from x = -2.5 to x = -0.5.
  EXPECT_NEAR(enterX[0], -2.5f, 0.061f);
  EXPECT_NEAR(exitX[0], -0.5f, 0.061f);
  EXPECT_NEAR(log.count("stay Player"), 2.0f / 0.06f, 2.0f);
}

}  // namespace
}  // namespace engine::test
