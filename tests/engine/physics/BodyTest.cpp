// Rigidbodies: gravity, landing, velocity, rotation locks, kinematic and teleported moves, and
// leaving and rejoining the world.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace engine::test {
namespace {

// The tests expect a crate lying on the floor to have its centre at y = 0.5, so they depend on
// box() making a crate one unit high by default.
class Bodies : public PhysicsTest {
 protected:
  // A 20 x 1 x 20 floor whose top is at y = 0.
  BoxCollider& floor() { return box("Floor", {0, -0.5f, 0}, {20, 1, 20}); }
  // The collider is there before the body is added. ColliderAddedAfterTheBodyJoinsIt covers the
  // opposite order.
  Rigidbody& crate(const std::string& name, const Vec3& position) {
    BoxCollider& c = box(name, position);
    return c.object().addComponent<Rigidbody>();
  }
};

TEST_F(Bodies, DynamicBodyFallsUnderGravityStepByStep) {
  Rigidbody& body = crate("Crate", {0, 10, 0});
  steps(25);
  // One step adds g dt to the velocity, then moves by the new velocity.
  const float dt = Time::kFixedDeltaTime;
  EXPECT_NEAR(body.velocity().y, -9.81f * 25 * dt, 1e-3f);
  // The speeds after each step are 1, 2, ... 25 times g dt, and their sum is 25 * 26 / 2 = 325.
  // With dt = 0.02 the fall is 9.81 * 0.0004 * 325 = 1.275, where the continuous formula would
  // give 1.226, so the tolerance tells the two apart.
  EXPECT_NEAR(body.object().transform().position().y, 10.0f - 9.81f * dt * dt * 25 * 26 / 2, 1e-3f);
  EXPECT_NEAR(body.object().transform().position().x, 0.0f, 1e-6f);
}

TEST_F(Bodies, DynamicBodyLandsOnTheFloorAndComesToRest) {
  floor();
  Rigidbody& body = crate("Crate", {0, 3, 0});
  // Falling 2.5 units takes about 0.7 s; the rest of the 3 s is for settling.
  steps(150);
  EXPECT_NEAR(body.object().transform().position().y, 0.5f, 0.01f);
  EXPECT_NEAR(glm::length(body.velocity()), 0.0f, 0.05f);
  EXPECT_NEAR(angleBetween(body.object().transform().rotation(), Quat(1, 0, 0, 0)), 0.0f, 0.5f);
}

TEST_F(Bodies, WithoutGravityABodyKeepsItsVelocity) {
  Rigidbody& body = crate("Drifter", {0, 0, 0});
  body.setUseGravity(false);
  body.setVelocity({2, 0, 0});
  steps(50);
  EXPECT_NEAR(body.object().transform().position().x, 2.0f, 1e-3f);
  EXPECT_NEAR(body.object().transform().position().y, 0.0f, 1e-6f);
  EXPECT_NEAR(body.velocity().x, 2.0f, 1e-5f);
}

TEST_F(Bodies, FrozenAxesKeepTheirRotation) {
  // Gravity is off and the crates stand 5 units apart, so their rotation comes from the angular
  // velocity alone and not from contacts.
  world->setGravity({0, 0, 0});
  Rigidbody& free = crate("Free", {-5, 0, 0});
  Rigidbody& yOnly = crate("YawOnly", {0, 0, 0});
  Rigidbody& fixed = crate("Fixed", {5, 0, 0});
  // The flags lock X, Y and Z in that order, so this body can still turn about Y.
  yOnly.setFreezeRotation(true, false, true);
  fixed.setFreezeRotation(true, true, true);
  for (Rigidbody* b : {&free, &yOnly, &fixed}) b->setAngularVelocity({2, 2, 2});
  steps(10);
  const Transform& tf = free.object().transform();
  const Transform& ty = yOnly.object().transform();
  EXPECT_GT(angleBetween(tf.up(), Vec3(0, 1, 0)), 5.0f) << "an unlocked body tips over";
  EXPECT_NEAR(angleBetween(ty.up(), Vec3(0, 1, 0)), 0.0f, 0.01f);
  EXPECT_GT(angleBetween(ty.forward(), Vec3(0, 0, 1)), 5.0f) << "it still turns about Y";
  // The comparison is exact: with the three axes locked, a step may not change the rotation even
  // by rounding.
  EXPECT_EQ(fixed.object().transform().rotation(), Quat(1, 0, 0, 0));
}

TEST_F(Bodies, FullyFrozenBodyTakesItsRotationFromCode) {
  floor();
  Rigidbody& body = crate("Turner", {0, 0.5f, 0});
  body.setFreezeRotation(true, true, true);
  steps(5);
  body.object().transform().setEulerAngles({0, 90, 0});
  // Several steps follow the change because the physics step must keep the new rotation and not
  // write back the one it had before.
  steps(5);
  EXPECT_NEAR(body.object().transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(Bodies, DynamicBodyMovedByCodeIsTeleportedWithItsVelocity) {
  Rigidbody& body = crate("Jumper", {0, 0, 0});
  body.setUseGravity(false);
  body.setVelocity({1, 0, 0});
  steps(1);
  body.object().transform().setPosition({0, 0, 10});
  steps(1);
  EXPECT_NEAR(body.object().transform().position().z, 10.0f, 1e-6f);
  // The new position puts x back to 0, and one step at speed 1 adds 0.02. A result of 0.04 would
  // mean the old x had survived the teleport, and 0 that the velocity was lost.
  EXPECT_NEAR(body.object().transform().position().x, 0.02f, 1e-5f);
  EXPECT_NEAR(body.velocity().x, 1.0f, 1e-5f);
}

TEST_F(Bodies, KinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
  floor();
  Rigidbody& ball = sphere("Ball", {0, 0.5f, 0}).object().addComponent<Rigidbody>();
  Rigidbody& pusher = crate("Pusher", {-3, 0.5f, 0});
  pusher.setKinematic(true);
  steps(20);
  for (int i = 0; i < 60; ++i) {
    // Sixty moves of 0.05 bring the pusher from x = -3 to 0. One move per step of 0.02 s is a
    // speed of 2.5, the value checked below.
    pusher.object().transform().translate({0.05f, 0, 0});
    steps(1);
  }
  EXPECT_NEAR(pusher.object().transform().position().x, 0.0f, 1e-4f) << "nothing moves a kinematic body";
  EXPECT_NEAR(pusher.velocity().x, 2.5f, 0.01f) << "it reports the speed of its moves";
  // With half a unit each for crate and ball, the ball's centre should be near x = 1 or beyond
  // when the pusher stops at 0; 0.9 leaves room for slight overlap.
  EXPECT_GT(ball.object().transform().position().x, 0.9f) << "the ball was pushed ahead of it";
}

TEST_F(Bodies, BecomingKinematicStopsTheBody) {
  Rigidbody& body = crate("Stopper", {0, 10, 0});
  steps(10);
  body.setKinematic(true);
  const float y = body.object().transform().position().y;
  steps(10);
  EXPECT_EQ(body.object().transform().position().y, y);
  body.setKinematic(false);
  // Ten steps of falling had built up a speed of about 1.96. It must be dropped on the switch to
  // kinematic, not kept for the return.
  EXPECT_EQ(body.velocity(), Vec3(0.0f)) << "back to dynamic, it starts at rest";
}

TEST_F(Bodies, BodyOutOfTheWorldKeepsItsVelocityAndReturnsWithIt) {
  Rigidbody& body = crate("Sleeper", {0, 0, 0});
  body.setUseGravity(false);
  body.setVelocity({0, 0, 3});
  steps(1);
  body.object().setActive(false);
  // The body leaves the world inside setActive(), with no step in between, and its velocity stays
  // readable while it is out.
  EXPECT_FALSE(body.inWorld());
  EXPECT_EQ(world->bodyCount(), 0u);
  EXPECT_NEAR(body.velocity().z, 3.0f, 1e-5f);
  steps(10);
  const float z = body.object().transform().position().z;
  body.object().setActive(true);
  steps(1);
  // One step at speed 3 covers 0.06, so the velocity is back in use from the first step after the
  // return.
  EXPECT_NEAR(body.object().transform().position().z, z + 0.06f, 1e-5f);
}

TEST_F(Bodies, DisabledRigidbodyLeavesItsCollidersBehindAsStatic) {
  floor();
  Rigidbody& body = crate("Crate", {0, 5, 0});
  body.setEnabled(false);
  steps(20);
  EXPECT_EQ(body.object().transform().position().y, 5.0f);
  EXPECT_TRUE(world->raycast({0, 10, 0}, {0, -1, 0}, 100.0f, kAllLayers)) << "the collider is still there";
  body.setEnabled(true);
  steps(20);
  EXPECT_LT(body.object().transform().position().y, 5.0f);
}

TEST_F(Bodies, ColliderAddedAfterTheBodyJoinsIt) {
  floor();
  SceneObject& o = object("Late", {0, 3, 0});
  Rigidbody& body = o.addComponent<Rigidbody>();
  steps(1);
  SphereCollider& c = o.addComponent<SphereCollider>();
  // The collider finds its body as soon as it is added, before another step runs.
  EXPECT_EQ(c.attachedRigidbody(), &body);
  steps(150);
  EXPECT_NEAR(o.transform().position().y, 0.5f, 0.01f);
}

TEST_F(Bodies, LayersThatDoNotCollideLetBodiesPassThrough) {
  floor().object().setLayer(4);
  Rigidbody& body = crate("Ghost", {0, 1, 0});
  body.object().setLayer(5);
  world->setLayerCollision(4, 5, false);
  // The pair was set as (4, 5) and is read as (5, 4): the order of the layers does not matter.
  EXPECT_FALSE(world->layersCollide(5, 4));
  steps(50);
  // The floor's underside is at y = -1, so a centre below that has gone through. A free fall of 50
  // steps would end near y = -4.
  EXPECT_LT(body.object().transform().position().y, -1.0f);
}

TEST_F(Bodies, BadSettingsAreReportedWithTheObject) {
  Rigidbody& body = crate("Weightless", {0, 0, 0});
  body.setMass(0.0f);
  // The mass and direction warnings are looked for after a step, while setLayerCollision below
  // must report its bad layer during the call.
  steps(1);
  EXPECT_TRUE(engine.log().contains("Rigidbody on 'Weightless': mass 0.000000 is not a positive number"));
  auto& pill = object("Pill").addComponent<CapsuleCollider>();
  pill.setDirection(7);
  steps(1);
  EXPECT_TRUE(engine.log().contains("CapsuleCollider on 'Pill': direction 7 is not 0 (X), 1 (Y) or 2 (Z)"));
  world->setLayerCollision(40, 1, false);
  EXPECT_TRUE(engine.log().contains("setLayerCollision(40, 1): layers run 0..31"));
}

}  // namespace
}  // namespace engine::test
