// What an enemy sees: the cone test (border, height), obstacles in the sight line, the first
// collider deciding, detection once; and the view mesh: its fan, the forward push, the step
// count, edges, and rebuilding it without touching the heap.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "EnemyFixture.h"
#include "tests/support/CountingAllocator.h"

namespace game::testing {
namespace {

using engine::Vec3;

// --- the search -------------------------------------------------------------------------------

struct SightCase {
  const char* what;
  Vec3 target;
  float viewAngle;  // 0: exactly twice the target's angle from the forward axis
  float widen;      // added to that angle
  bool seen;
};
class SightTest : public EnemyWorld, public ::testing::WithParamInterface<SightCase> {};

TEST_P(SightTest, SeesOnlyStrictlyInsideTheConeMeasuredInThreeDimensions) {
  const SightCase& c = GetParam();
  load();
  player->transform().setPosition(c.target);
  // The same sum the enemy makes: from its pivot at the origin, forward along +Z.
  const float border = 2.0f * engine::angleBetween(Vec3(0, 0, 1), c.target / glm::length(c.target));
  enemy->viewAngle = c.viewAngle > 0.0f ? c.viewAngle : border + c.widen;
  start();
  nextSearch();
  EXPECT_EQ(enemy->canSeePlayer, c.seen);
  EXPECT_EQ(enemy->isDetected, c.seen);
  EXPECT_EQ(logLines("Player"), c.seen ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SightTest,
                         ::testing::Values(SightCase{"on_the_border", {3, 0, 4}, 0.0f, 0.0f, false},
                                           SightCase{"just_inside_the_border", {3, 0, 4}, 0.0f, 0.01f, true},
                                           SightCase{"straight_ahead", {0, 0, 5}, 90.0f, 0.0f, true},
                                           SightCase{"ahead_but_high_above", {0, 6, 2}, 90.0f, 0.0f, false},
                                           SightCase{
                                               "ahead_and_a_little_above", {0, 1, 4}, 90.0f, 0.0f, true},
                                           SightCase{"ahead_but_far_below", {0, -4, 3}, 90.0f, 0.0f, false},
                                           SightCase{"behind", {0, 0, -4}, 90.0f, 0.0f, false},
                                           SightCase{"out_of_reach", {0, 0, 10.6f}, 90.0f, 0.0f, false},
                                           SightCase{"touching_the_reach", {0, 0, 10.4f}, 90.0f, 0.0f, true}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(EnemyWorld, TheFirstSearchRunsAFifthOfASecondAfterTheStart) {
  start();
  frames(11);
  EXPECT_FALSE(enemy->isDetected);
  frames(1);
  EXPECT_TRUE(enemy->isDetected);
}

TEST_F(EnemyWorld, AnObstacleOnTheSightLineHidesTheTarget) {
  start();
  wall({0, 0, 2.5f}, {2, 2, 0.2f});
  enemy->canSeePlayer = true;
  nextSearch();
  EXPECT_FALSE(enemy->canSeePlayer);
  EXPECT_FALSE(enemy->isDetected);
  nextSearch();
  EXPECT_FALSE(enemy->isDetected) << "it stays hidden search after search";
}

TEST_F(EnemyWorld, OnlyObstacleLayersBlockTheSight) {
  start();
  wall({0, 0, 2.5f}, {2, 2, 0.2f}, 11);
  nextSearch();
  EXPECT_TRUE(enemy->isDetected);
}

TEST_F(EnemyWorld, AnObstacleBeyondTheTargetDoesNotHideIt) {
  start();
  wall({0, 0, 7}, {2, 2, 0.2f});
  nextSearch();
  EXPECT_TRUE(enemy->isDetected);
}

TEST_F(EnemyWorld, OnlyTheFirstColliderOnTheTargetLayersDecides) {
  load();
  player->transform().setPosition({0, 0, -3});  // behind the enemy, and first in the world
  start();
  auto& decoy = e.createObject("Decoy");
  decoy.setLayer(kPlayerLayer);
  decoy.transform().setPosition({0, 0, 4});  // in plain sight
  decoy.addComponent<engine::SphereCollider>();
  nextSearch();
  EXPECT_FALSE(enemy->canSeePlayer) << "the decoy in the cone is never tested";
  EXPECT_EQ(logLines("Decoy"), 0);

  player->transform().setPosition({0, 0, 6});
  decoy.transform().setPosition({0, 0, -4});
  nextSearch();
  EXPECT_TRUE(enemy->canSeePlayer);
  EXPECT_EQ(logLines("Player"), 1);
}

TEST_F(EnemyWorld, TheSeenNameIsFollowedByWhoSawItAndFromHowFar) {
  start();
  player->transform().setPosition({0, 0, 6});
  nextSearch();
  const auto lines = e.log().captured();
  std::size_t i = 0;
  while (i < lines.size() && lines[i].text != "Player") ++i;
  ASSERT_LT(i + 1, lines.size());
  EXPECT_EQ(lines[i + 1].text, "Enemy '" + enemyObject->path() + "' saw '" + player->path() + "' at " +
                                   "6.00 units; the chase begins");
}

TEST_F(EnemyWorld, TheFirstDetectionIsTheOnlyOne) {
  start();
  nextSearch();
  ASSERT_TRUE(enemy->isDetected);
  EXPECT_TRUE(enemy->canSeePlayer);
  EXPECT_EQ(detections->hits, 1);
  EXPECT_FALSE(e.find("Enemy/ViewMesh")->activeSelf()) << "the cone disappears";

  // The player could leave the cone (or it could be empty): nothing changes any more.
  player->setActive(true);
  player->transform().setPosition({0, 0, -5});
  dummyPlayer->setActive(false);
  for (int i = 0; i < 5; ++i) nextSearch();
  EXPECT_TRUE(enemy->canSeePlayer);
  EXPECT_EQ(detections->hits, 1);
  EXPECT_EQ(logLines("Player"), 1);
}

TEST_F(EnemyWorld, EverySearchEmptiesTheVisibleTargets) {
  load();
  player->transform().setPosition({0, 0, 30});  // out of reach
  start();
  enemy->visibleTargets.emplace_back(player);
  enemy->canSeePlayer = true;
  nextSearch();
  EXPECT_TRUE(enemy->visibleTargets.empty());
  EXPECT_FALSE(enemy->canSeePlayer) << "nothing in reach";
}

TEST_F(EnemyWorld, DirectionsOfYawsAreGlobalOrAddTheEnemysOwn) {
  load();
  enemyObject->transform().setEulerAngles({0, 30, 0});
  start();
  const Vec3 global = enemy->DirFromAngle(60, true);
  EXPECT_NEAR(global.x, std::sin(60 * 0.017453292f), 1e-6f);
  EXPECT_EQ(global.y, 0.0f);
  EXPECT_NEAR(global.z, std::cos(60 * 0.017453292f), 1e-6f);
  const Vec3 local = enemy->DirFromAngle(60, false);
  EXPECT_NEAR(local.x, 1.0f, 1e-5f);
  EXPECT_NEAR(local.z, 0.0f, 1e-5f);
}

// --- the view mesh ----------------------------------------------------------------------------

TEST_F(EnemyWorld, TheViewMeshIsNamedAndHandedToTheMeshHolder) {
  start();
  EXPECT_EQ(viewMesh().name(), "View Mesh");
  EXPECT_EQ(e.find("Enemy/ViewMesh")->getComponent<engine::MeshRenderer>()->mesh.get(), &viewMesh());
}

TEST_F(EnemyWorld, ANinetyDegreeConeAtATenthOfARayPerDegreeIsElevenVerticesAndNineTriangles) {
  load();
  enemyObject->transform().setPosition({2, 0, -1});
  enemyObject->transform().setEulerAngles({0, 30, 0});
  player->setActive(false);
  start();
  const auto& m = viewMesh();
  ASSERT_EQ(m.vertexCount(), 11u);
  ASSERT_EQ(m.triangleCount(), 9u);
  EXPECT_EQ(m.vertices()[0], Vec3(0.0f)) << "the apex is the local origin, not pushed";
  for (std::size_t j = 1; j < 11; ++j) {
    const Vec3 v = m.vertices()[j];
    // Pushed along the local forward axis: taking the push off leaves a point on the rim.
    const float yaw = (-45.0f + 10.0f * static_cast<float>(j - 1)) * 0.017453292f;
    EXPECT_NEAR(v.x, 10.0f * std::sin(yaw), 1e-4f) << j;
    EXPECT_NEAR(v.y, 0.0f, 1e-5f) << j;
    EXPECT_NEAR(v.z, 10.0f * std::cos(yaw) + 0.1f, 1e-4f) << j;
  }
  for (std::uint32_t t = 0; t < 9; ++t) {
    EXPECT_EQ(m.triangles()[t * 3], 0u);
    EXPECT_EQ(m.triangles()[t * 3 + 1], t + 1);
    EXPECT_EQ(m.triangles()[t * 3 + 2], t + 2);
  }
  EXPECT_EQ(m.normals().size(), 11u);
}

struct StepCase {
  const char* what;
  float viewAngle, meshResolution;
  std::size_t vertices;
};
class StepCountTest : public EnemyWorld, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepCountTest, TheStepCountRoundsHalvesToEven) {
  const StepCase& c = GetParam();
  load();
  enemy->viewAngle = c.viewAngle;
  enemy->meshResolution = c.meshResolution;
  player->setActive(false);
  start();
  EXPECT_EQ(viewMesh().vertexCount(), c.vertices);
  EXPECT_EQ(viewMesh().triangleCount(), c.vertices >= 2 ? c.vertices - 2 : 0);
  for (const Vec3& v : viewMesh().vertices()) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z));
}

INSTANTIATE_TEST_SUITE_P(Cases, StepCountTest,
                         ::testing::Values(StepCase{"two_and_a_half_makes_two", 5.0f, 0.5f, 4},
                                           StepCase{"three_and_a_half_makes_four", 7.0f, 0.5f, 6},
                                           StepCase{"one_ray_a_degree", 90.0f, 1.0f, 92},
                                           StepCase{"no_steps_draws_nothing", 0.0f, 1.0f, 2},
                                           StepCase{"a_negative_count_casts_no_ray", -10.0f, 1.0f, 1}),
                         [](const auto& p) { return std::string(p.param.what); });

// A wall on the right of the cone, its left edge between the rays at 5 and 15 degrees.
class EdgeTest : public EnemyWorld {
 protected:
  void startWithWall(int iterations) {
    load();
    player->setActive(false);
    enemy->edgeResolveIterations = iterations;
    enemy->edgeDstThreshold = 2.0f;  // the hits along the wall differ by less
    wall({3, 0, 5}, {5, 2, 0.5f});
    start();
  }
};

TEST_F(EdgeTest, WithoutIterationsAnEdgeAddsNoPoint) {
  startWithWall(0);
  EXPECT_EQ(viewMesh().vertexCount(), 11u);
  // The rays that hit stop at the wall's face.
  const Vec3 hit = viewMesh().vertices()[8];  // the ray at 25 degrees
  EXPECT_NEAR(hit.z, 4.75f + 0.1f, 1e-3f);
}

TEST_F(EdgeTest, IterationsBracketTheEdgeWithAPointOnEachSide) {
  startWithWall(6);
  ASSERT_EQ(viewMesh().vertexCount(), 13u);
  // After the ray at 5 degrees (vertex 6): the last miss and the first hit found by bisection.
  const Vec3 miss = viewMesh().vertices()[7];
  const Vec3 hit = viewMesh().vertices()[8];
  EXPECT_NEAR(glm::length(miss - Vec3(0, 0, 0.1f)), 10.0f, 1e-3f) << "the miss side ends at full reach";
  // On the wall's front face or the side face next to its edge.
  EXPECT_GE(hit.z - 0.1f, 4.75f - 1e-3f);
  EXPECT_LE(hit.z - 0.1f, 5.25f + 1e-3f);
  EXPECT_NEAR(hit.x, 0.5f, 0.05f) << "close to the wall's edge";
  EXPECT_GT(std::atan2(hit.x, hit.z - 0.1f), std::atan2(miss.x, miss.z - 0.1f));
}

TEST_F(EdgeTest, RebuildingTheViewMeshEveryFrameLeavesTheHeapAlone) {
  startWithWall(6);
  for (int i = 0; i < 3; ++i) EnemyProbe::draw(*enemy);
  {
    sightline::support::CountedAllocations counted;
    { std::vector<int> probe(4); }
    ASSERT_EQ(counted.count(), 1u) << "the counter does count";
  }
  const std::uint64_t allocations = [&] {
    sightline::support::CountedAllocations counted;
    for (int i = 0; i < 100; ++i) EnemyProbe::draw(*enemy);
    return counted.count();
  }();
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(viewMesh().vertexCount(), 13u);
}

TEST_F(EnemyWorld, TheViewMeshFollowsTheEnemyAndIsRebuiltAfterDetectionToo) {
  start();
  nextSearch();
  ASSERT_TRUE(enemy->isDetected);
  wall({0, 0, 3}, {20, 2, 0.5f});
  frames(1);
  ASSERT_GE(viewMesh().vertexCount(), 11u);
  for (std::size_t j = 1; j < viewMesh().vertexCount(); ++j)
    EXPECT_NEAR(viewMesh().vertices()[j].z, 2.75f + 0.1f, 1e-3f)
        << "cut short by the new wall at vertex " << j;
}

}  // namespace
}  // namespace game::testing
