// A fan of rays from one point must hit exactly what the world's own ray query hits: among the
// walls of the twenty-cone workload, on every kind of shape, with triggers and layer masks, and
// after the world changes between preparation and rays.
#include "engine/physics/SectorRayCaster.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "MeshShapes.h"
#include "PhysicsFixture.h"

namespace engine::test {
namespace {

constexpr int kWallLayer = 9;
constexpr std::uint32_t kWalls = 1u << kWallLayer;

// Both answers for one ray, compared field by field; `hits` counts the rays that met something.
void expectSameHit(PhysicsWorld& world, SectorRayCaster& caster, const Vec3& dir, float maxDistance,
                   std::uint32_t mask, int* hits = nullptr) {
  RaycastHit expected, actual;
  const bool want = world.raycast(caster.origin(), dir, maxDistance, mask, &expected);
  const bool got = caster.raycast(dir, maxDistance, &actual);
  ASSERT_EQ(got, want) << "ray along (" << dir.x << ", " << dir.y << ", " << dir.z << ")";
  if (!want) return;
  if (hits) ++*hits;
  EXPECT_EQ(actual.collider, expected.collider);
  EXPECT_EQ(actual.object, expected.object);
  EXPECT_NEAR(actual.distance, expected.distance, 1e-4f);
  EXPECT_NEAR(glm::distance(actual.point, expected.point), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(actual.normal, expected.normal), 0.0f, 1e-5f);
}

class SectorRays : public PhysicsTest {
 protected:
  // The thirty walls of the twenty-cone workload.
  void v20Walls() {
    for (int i = 0; i < 30; ++i) {
      BoxCollider& c =
          box("Wall",
              {-18.0f + static_cast<float>(i % 6) * 7.0f, 1.0f, -18.0f + static_cast<float>(i / 6) * 7.5f},
              {1, 4, 4}, kWallLayer);
      c.object().transform().setEulerAngles({0.0f, static_cast<float>((37 * i) % 180), 0.0f});
    }
  }
  static Vec3 enemySpot(int e) {
    return {-16.0f + static_cast<float>(e % 5) * 8.0f, 1.0f, -16.0f + static_cast<float>(e / 5) * 9.0f};
  }
};

// Every tenth frame of the workload, each cone swept at a quarter of a degree and a little beyond
// its border on both sides (those rays are handed to the world).
TEST_F(SectorRays, TheWorkloadsConesHitWhatTheWorldQueryHits) {
  v20Walls();
  steps(1);
  SectorRayCaster caster(*world);
  int hits = 0;
  for (int f = 60; f < 660; f += 10)
    for (int e = 0; e < 20; ++e) {
      const float yaw = std::fmod(18.0f * static_cast<float>(e) + 0.5f * static_cast<float>(f), 360.0f);
      caster.prepare(enemySpot(e), 8.0f, kWalls, yawDirection(yaw), 45.0f);
      for (int k = -8; k <= 368; ++k) {
        const Vec3 dir = yawDirection(yaw - 45.0f + 0.25f * static_cast<float>(k));
        ASSERT_NO_FATAL_FAILURE(expectSameHit(*world, caster, dir, 8.0f, kWalls, &hits));
      }
    }
  // The fan went among the walls, and nearly all of it was answered without the world.
  EXPECT_GT(hits, 150000);
  EXPECT_LT(caster.stats().fallbacks * 20, caster.stats().rays);
}

struct ShapeCase {
  const char* name;
  std::function<void(SceneObject&)> make;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class SectorRaysOnShapes : public SectorRays, public ::testing::WithParamInterface<ShapeCase> {};

// Rays in every direction and of several lengths, from points around a shape that is turned and
// stretched, with and without a cone, and from inside it.
TEST_P(SectorRaysOnShapes, HitWhatTheWorldQueryHits) {
  SceneObject& o = object("Shape", {0.5f, 0.25f, -0.3f}, kWallLayer);
  o.transform().setEulerAngles({20.0f, 35.0f, -10.0f});
  o.transform().setLocalScale({1.5f, 0.75f, 1.25f});
  GetParam().make(o);
  steps(1);
  SectorRayCaster caster(*world);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const Vec3 origins[] = {{4, 0, 0}, {0, 3, 1}, {-2, -2, 2}, {0.5f, 0.25f, -0.3f}};
  for (const Vec3& origin : origins)
    for (const bool cone : {false, true}) {
      const Vec3 toShape = glm::normalize(o.transform().position() - origin + Vec3(0.01f));
      if (cone) {
        caster.prepare(origin, 6.0f, kWalls, toShape, 30.0f);
      } else {
        caster.prepare(origin, 6.0f, kWalls);
      }
      for (int i = 0; i < 400; ++i) {
        Vec3 dir(unit(random), unit(random), unit(random));
        if (i % 2) dir = toShape + 0.4f * dir;  // half of them aimed at the shape
        if (i % 7 == 0) dir.y = 0.0f;           // some level, as a view cone casts them
        const float length = i % 3 == 0 ? 6.0f : 2.0f + 3.0f * std::abs(unit(random));
        ASSERT_NO_FATAL_FAILURE(expectSameHit(*world, caster, dir, length, kWalls)) << "from " << origin.x;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, SectorRaysOnShapes,
                         ::testing::Values(ShapeCase{"box",
                                                     [](SceneObject& o) {
                                                       o.addComponent<BoxCollider>().setSize({2, 1, 3});
                                                     }},
                                           ShapeCase{"box off centre",
                                                     [](SceneObject& o) {
                                                       auto& c = o.addComponent<BoxCollider>();
                                                       c.setSize({1, 2, 1});
                                                       c.setCenter({0.5f, 0, -0.5f});
                                                     }},
                                           ShapeCase{"sphere",
                                                     [](SceneObject& o) {
                                                       o.addComponent<SphereCollider>().setRadius(1.2f);
                                                     }},
                                           ShapeCase{"capsule",
                                                     [](SceneObject& o) {
                                                       auto& c = o.addComponent<CapsuleCollider>();
                                                       c.setRadius(0.5f);
                                                       c.setHeight(3.0f);
                                                       c.setDirection(CapsuleCollider::Z);
                                                     }},
                                           ShapeCase{"convex mesh",
                                                     [](SceneObject& o) {
                                                       auto& c = o.addComponent<MeshCollider>();
                                                       c.setMesh(cubeMesh(1.0f));
                                                       c.setConvex(true);
                                                     }},
                                           ShapeCase{"triangle mesh",
                                                     [](SceneObject& o) {
                                                       o.addComponent<MeshCollider>().setMesh(cubeMesh(1.0f));
                                                     }},
                                           ShapeCase{"trigger box",
                                                     [](SceneObject& o) {
                                                       auto& c = o.addComponent<BoxCollider>();
                                                       c.setSize({2, 2, 2});
                                                       c.setTrigger(true);
                                                     }},
                                           ShapeCase{"box on a body", [](SceneObject& o) {
                                                       o.addComponent<BoxCollider>().setSize({2, 1, 2});
                                                       o.addComponent<Rigidbody>().setKinematic(true);
                                                     }}));

// Upright boxes met by level rays take a shorter path; boxes exactly edge-on to the ray, and an
// origin on a face's plane, must still agree.
TEST_F(SectorRays, LevelRaysAlongBoxFacesAgree) {
  box("Square", {3, 0, 0}, {2, 2, 2}, kWallLayer);
  BoxCollider& turned = box("Turned", {0, 0, 4}, {2, 2, 2}, kWallLayer);
  turned.object().transform().setEulerAngles({0, 90, 0});
  box("Level with the origin", {-3, 1, 0}, {2, 2, 2}, kWallLayer);
  steps(1);
  SectorRayCaster caster(*world);
  caster.prepare({0, 0, 0}, 10.0f, kWalls);
  for (int deg = 0; deg < 360; deg += 5)
    ASSERT_NO_FATAL_FAILURE(
        expectSameHit(*world, caster, yawDirection(static_cast<float>(deg)), 10.0f, kWalls));
  caster.prepare({0, 1, 0}, 10.0f, kWalls);
  for (int deg = 0; deg < 360; deg += 5)
    ASSERT_NO_FATAL_FAILURE(
        expectSameHit(*world, caster, yawDirection(static_cast<float>(deg)), 10.0f, kWalls));
}

TEST_F(SectorRays, TriggersCountUnlessIgnoredAndMasksApply) {
  BoxCollider& trigger = box("Trigger", {0, 0, 2}, {2, 2, 0.5f}, kWallLayer);
  trigger.setTrigger(true);
  box("Wall", {0, 0, 4}, {2, 2, 0.5f}, kWallLayer);
  box("Other layer", {0, 0, 1}, {2, 2, 0.2f}, 3);
  steps(1);
  SectorRayCaster caster(*world);
  RaycastHit hit;
  caster.prepare({0, 0, 0}, 8.0f, kWalls, {0, 0, 1}, 20.0f);
  ASSERT_TRUE(caster.raycast({0, 0, 1}, 8.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Trigger");
  EXPECT_FLOAT_EQ(hit.distance, 1.75f);
  caster.prepare({0, 0, 0}, 8.0f, kWalls, {0, 0, 1}, 20.0f, QueryTriggers::Ignore);
  ASSERT_TRUE(caster.raycast({0, 0, 1}, 8.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Wall");
  caster.prepare({0, 0, 0}, 8.0f, kAllLayers, {0, 0, 1}, 20.0f);
  ASSERT_TRUE(caster.raycast({0, 0, 1}, 8.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Other layer");
  EXPECT_EQ(caster.stats().fallbacks, 0u);
}

// Two boxes in the same place: the one that joined the world first, as the world's query says.
TEST_F(SectorRays, EqualDistancesGoToTheColliderThatJoinedFirst) {
  box("First", {0, 0, 3}, {2, 2, 2}, kWallLayer);
  box("Second", {0, 0, 3}, {2, 2, 2}, kWallLayer);
  steps(1);
  SectorRayCaster caster(*world);
  caster.prepare({0, 0, 0}, 8.0f, kWalls);
  RaycastHit hit;
  ASSERT_TRUE(caster.raycast({0, 0, 1}, 8.0f, &hit));
  EXPECT_EQ(hit.object->name(), "First");
  ASSERT_NO_FATAL_FAILURE(expectSameHit(*world, caster, {0, 0, 1}, 8.0f, kWalls));
}

// Rays the preparation does not cover still get the world's answer.
TEST_F(SectorRays, RaysOutsideTheConeOrBeyondTheRadiusAreAskedOfTheWorld) {
  box("Ahead", {0, 0, 5}, {2, 2, 1}, kWallLayer);
  box("Behind", {0, 0, -5}, {2, 2, 1}, kWallLayer);
  box("Far ahead", {0, 0, 12}, {8, 8, 1}, kWallLayer);
  steps(1);
  SectorRayCaster caster(*world);
  caster.prepare({0, 0, 0}, 8.0f, kWalls, {0, 0, 1}, 45.0f);
  EXPECT_EQ(caster.candidateCount(), 1u);  // neither the wall behind nor the one out of reach
  RaycastHit hit;
  ASSERT_TRUE(caster.raycast({0, 0, -1}, 8.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Behind");
  caster.prepare({0, 0, 0}, 8.0f, kWalls, {0, 0, 1}, 45.0f);
  ASSERT_TRUE(caster.raycast(yawDirection(10.0f), 20.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Ahead");
  ASSERT_TRUE(caster.raycast(yawDirection(-15.0f), 20.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Far ahead");
  EXPECT_EQ(caster.stats().fallbacks, 3u);
  EXPECT_EQ(caster.stats().rays, 0u);
}

TEST_F(SectorRays, BadInputsHitNothingAsInTheWorldQuery) {
  box("Wall", {0, 0, 3}, {2, 2, 2}, kWallLayer);
  steps(1);
  SectorRayCaster caster(*world);
  caster.prepare({0, 0, 0}, 8.0f, kWalls);
  EXPECT_FALSE(caster.raycast({0, 0, 0}, 8.0f));
  EXPECT_FALSE(caster.raycast({0, 0, NAN}, 8.0f));
  EXPECT_FALSE(caster.raycast({0, 0, 1}, 0.0f));
  EXPECT_TRUE(caster.raycast({0, 0, 5}, 8.0f));  // not unit length
  caster.prepare({NAN, 0, 0}, 8.0f, kWalls);
  EXPECT_FALSE(caster.raycast({0, 0, 1}, 8.0f));
  caster.prepare({0, 0, 0}, 0.0f, kWalls);
  EXPECT_TRUE(caster.raycast({0, 0, 1}, 8.0f));  // nothing prepared: the world answers
}

// --- the world changing ---------------------------------------------------------------------

TEST_F(SectorRays, AColliderRemovedAfterPreparingIsNeverHit) {
  BoxCollider& near = box("Near", {0, 0, 2}, {2, 2, 0.5f}, kWallLayer);
  box("Far", {0, 0, 5}, {2, 2, 0.5f}, kWallLayer);
  steps(1);
  SectorRayCaster caster(*world);
  caster.prepare({0, 0, 0}, 8.0f, kWalls, {0, 0, 1}, 30.0f);
  near.setEnabled(false);
  RaycastHit hit;
  ASSERT_TRUE(caster.raycast({0, 0, 1}, 8.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Far");
  engine.destroy(near.object());
  steps(1);
  caster.prepare({0, 0, 0}, 8.0f, kWalls, {0, 0, 1}, 30.0f);
  ASSERT_TRUE(caster.raycast({0, 0, 1}, 8.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Far");
}

TEST_F(SectorRays, WhatMovedIsSeenAtTheNextPreparation) {
  BoxCollider& wall = box("Wall", {0, 0, 3}, {2, 2, 0.5f}, kWallLayer);
  BoxCollider& crate = box("Crate", {3, 0, 0}, {1, 1, 1}, kWallLayer);
  auto& body = crate.object().addComponent<Rigidbody>();
  body.setUseGravity(false);
  steps(1);
  SectorRayCaster caster(*world);
  caster.prepare({0, 0, 0}, 8.0f, kWalls);
  RaycastHit hit;
  ASSERT_TRUE(caster.raycast({0, 0, 1}, 8.0f, &hit));
  EXPECT_FLOAT_EQ(hit.distance, 2.75f);

  // A static wall moved by code, and a body carried by the simulation.
  wall.object().transform().setPosition({0, 0, 6});
  body.setVelocity({0, 0, 50});
  steps(2);
  caster.prepare({0, 0, 0}, 8.0f, kWalls);
  ASSERT_TRUE(caster.raycast({0, 0, 1}, 8.0f, &hit));
  EXPECT_FLOAT_EQ(hit.distance, 5.75f);
  const Vec3 crateAt = crate.object().transform().position();
  ASSERT_TRUE(caster.raycast(crateAt, 8.0f, &hit));
  EXPECT_EQ(hit.object->name(), "Crate");
  ASSERT_NO_FATAL_FAILURE(expectSameHit(*world, caster, crateAt, 8.0f, kWalls));

  // A layer changed by code counts at once, as in the world's query.
  wall.object().setLayer(3);
  caster.prepare({0, 0, 0}, 8.0f, kWalls);
  EXPECT_FALSE(caster.raycast({0, 0, 1}, 8.0f));
}

// A caster that stays put, or walks a little, keeps the static walls it found; one that walks away
// or sees a static wall change looks again.
TEST_F(SectorRays, TheNearbyWallsAreSearchedAgainOnlyWhenNeeded) {
  v20Walls();
  steps(1);
  SectorRayCaster caster(*world);
  Vec3 at = enemySpot(7);
  for (int f = 0; f < 30; ++f) {
    at.x += 0.05f;
    caster.prepare(at, 8.0f, kWalls, yawDirection(static_cast<float>(f) * 10.0f), 45.0f);
    for (int k = 0; k <= 90; k += 9)
      ASSERT_NO_FATAL_FAILURE(
          expectSameHit(*world, caster, yawDirection(static_cast<float>(f * 10 - 45 + k)), 8.0f, kWalls));
  }
  EXPECT_EQ(caster.stats().gathers, 1u);
  caster.prepare(at + Vec3(20, 0, 0), 8.0f, kWalls);
  EXPECT_EQ(caster.stats().gathers, 2u);
  box("New wall", at + Vec3(21, 0, 2), {1, 2, 1}, kWallLayer);
  caster.prepare(at + Vec3(20, 0, 0), 8.0f, kWalls);
  EXPECT_EQ(caster.stats().gathers, 3u);
  ASSERT_NO_FATAL_FAILURE(expectSameHit(*world, caster, {0.45f, 0, 0.9f}, 8.0f, kWalls));
}

}  // namespace
}  // namespace engine::test
