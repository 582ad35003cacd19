// The player's walk in a physical world: steered by the stick into a wall it stops at the wall
// on the floor, and walking through a trigger volume it is seen entering, inside and leaving.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/PlayerController.h"

namespace game {
namespace {

using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;

// Writes down the contacts of the trigger volume it sits on.
class ContactLog : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ContactLog";
  static void describe(engine::TypeBuilder<ContactLog>& /*t*/) {}
  std::vector<std::string> events;
  void onTriggerEnter(engine::SceneObject& other) override { events.push_back("enter " + other.name()); }
  void onTriggerStay(engine::SceneObject& other) override { events.push_back("stay " + other.name()); }
  void onTriggerExit(engine::SceneObject& other) override { events.push_back("exit " + other.name()); }
};

class PlayerWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
    input = &e.emplaceService<engine::Input>();
    e.emplaceService<engine::PhysicsWorld>(e);
    box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    playerObject = &e.createObject("Player");
    playerObject->transform().setPosition({-5, 1, 0});
    auto& capsule = playerObject->addComponent<engine::CapsuleCollider>();
    capsule.setRadius(0.5f);
    capsule.setHeight(2.0f);
    auto& body = playerObject->addComponent<engine::Rigidbody>();
    body.setCharacterMotion(true);
    body.setFreezeRotation(true, true, true);
    auto& controller = playerObject->addComponent<PlayerController>();
    controller.speed = 3.0f;
    controller.rotationSpeed = 720.0f;
  }

  engine::SceneObject& box(const std::string& name, const Vec3& center, const Vec3& size) {
    auto& o = e.createObject(name);
    o.transform().setPosition(center);
    o.addComponent<engine::BoxCollider>().setSize(size);
    return o;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  Vec3 at() const { return playerObject->transform().position(); }

  engine::Engine e;
  engine::Input* input = nullptr;
  engine::SceneObject* playerObject = nullptr;
};

TEST_F(PlayerWorldTest, WalkingIntoAWallStopsAtItOnTheFloor) {
  box("Wall", {3.5f, 1.5f, 0}, {1, 3, 10});  // its face is at x = 3
  input->queueDeviceAxis("Horizontal", 1.0f);
  float furthest = -100.0f;
  for (int i = 0; i < 240; ++i) {
    frames(1);
    furthest = std::max(furthest, at().x);
    EXPECT_NEAR(at().y, 1.0f, 0.01f) << "frame " << i;
  }
  EXPECT_LE(furthest, 2.5f + 0.005f) << "the capsule never goes into the wall";
  EXPECT_NEAR(at().x, 2.5f, 0.01f) << "it stands pressed against it";
  EXPECT_NEAR(playerObject->transform().forward().x, 1.0f, 1e-4f) << "still facing the wall";

  input->queueDeviceAxis("Horizontal", -1.0f);
  frames(30);
  EXPECT_LT(at().x, 2.0f) << "and walks away from it at once";
}

TEST_F(PlayerWorldTest, WalkingThroughATriggerVolumeEntersStaysAndLeaves) {
  auto& zone = box("Zone", {0, 1, 0}, {2, 2, 2});
  zone.getComponent<engine::BoxCollider>()->setTrigger(true);
  auto& contacts = zone.addComponent<ContactLog>();
  input->queueDeviceAxis("Horizontal", 1.0f);
  frames(240);  // from x = -5 to x = 7: in at about x = -1.5, out at about x = 1.5
  ASSERT_GE(contacts.events.size(), 3u);
  EXPECT_EQ(contacts.events.front(), "enter Player");
  EXPECT_EQ(contacts.events.back(), "exit Player");
  const std::size_t stays = contacts.events.size() - 2;
  for (std::size_t i = 1; i + 1 < contacts.events.size(); ++i) EXPECT_EQ(contacts.events[i], "stay Player");
  // About 3 units at 3 units a second, one stay per physics step after the entering one.
  EXPECT_GE(stays, 45u);
  EXPECT_LE(stays, 55u);
  EXPECT_GT(at().x, 6.0f) << "a trigger volume does not stop the walk";
}

}  // namespace
}  // namespace game
