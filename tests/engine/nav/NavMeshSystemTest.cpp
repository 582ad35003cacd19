// Building the navigation mesh from scene markers and base geometry, the build cache, and routes.
#include "engine/nav/NavMeshSystem.h"

#include <cmath>

#include <gtest/gtest.h>

#include "NavFixture.h"

namespace engine::test {
namespace {

using NavMeshBuild = NavFixture;

// The least distance (on the ground plane, sampled every 2 cm) between the route and the
// footprint of a box turned by `yaw` degrees about the up axis; 0 when the route crosses it.
float clearance(const std::vector<Vec3>& route, const Vec3& center, const Vec3& half, float yaw) {
  // Undoing the box's turn brings route points into its own axes, where the footprint is a plain
  // rectangle around the origin.
  const Quat inverse = glm::inverse(glm::angleAxis(yaw * kDegToRad, Vec3(0, 1, 0)));
  // A route of fewer than two points has no segment to measure and returns this value.
  float least = 1e9f;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const Vec3 a = route[i - 1], b = route[i];
    // The count is cut to a whole number: a segment of 0.05 gives 2 steps, 0.025 apart. At least
    // one step keeps the division below from being by zero when two points coincide.
    const int steps = std::max(1, static_cast<int>(glm::length(b - a) / 0.02f));
    for (int s = 0; s <= steps; ++s) {
      const Vec3 local =
          inverse * (glm::mix(a, b, static_cast<float>(s) / static_cast<float>(steps)) - center);
      // How far the point lies outside the rectangle on each axis, 0 when within it. With half
      // sizes 0.5 and 4, local (1.5, 2) gives dx = 1 and dz = 0, so a distance of 1. Height is
      // ignored, which is why callers pass 0 for half.y.
      const float dx = std::max(0.0f, std::fabs(local.x) - half.x),
                  dz = std::max(0.0f, std::fabs(local.z) - half.z);
      least = std::min(least, std::sqrt(dx * dx + dz * dz));
    }
  }
  return least;
}

// The mesh keeps about the agent radius (0.5) off walls; its outline is simplified by up to a
// couple of cells, so a little less is allowed.
constexpr float kClearance = 0.3f;

TEST_F(NavMeshBuild, FloorWithAWallGivesARouteAroundTheWall) {
  floor();
  wall({0, 1, 0}, {1, 2, 8});
  const NavMeshBuildReport& report = nav->build(engine);
  ASSERT_TRUE(report.ok) << report.error;
  EXPECT_GT(report.polygons, 0);
  EXPECT_FALSE(report.fromCache);

  std::vector<Vec3> route;
  ASSERT_TRUE(nav->findPath({-5, 0, 0}, {5, 0, 0}, route));
  // Two ends and at least one corner between them.
  ASSERT_GE(route.size(), 3u) << "a straight line would cross the wall";
  EXPECT_GE(clearance(route, {0, 0, 0}, {0.5f, 0, 4.0f}, 0.0f), kClearance);
  EXPECT_NEAR(route.front().x, -5.0f, 1e-4f);
  EXPECT_NEAR(route.back().x, 5.0f, 1e-4f);
}

TEST_F(NavMeshBuild, WithoutTheWallTheRouteIsStraight) {
  floor();
  ASSERT_TRUE(nav->build(engine).ok);
  std::vector<Vec3> route;
  ASSERT_TRUE(nav->findPath({-5, 0, 0}, {5, 0, 0}, route));
  EXPECT_EQ(route.size(), 2u);
}

TEST_F(NavMeshBuild, PointsInsideAnObstacleAreNotOnTheMesh) {
  floor();
  wall({0, 1, 0}, {4, 2, 4});
  ASSERT_TRUE(nav->build(engine).ok);
  const auto onMesh = nav->samplePosition({0, 0, 0});
  ASSERT_TRUE(onMesh.has_value()) << "the floor around the block lies within the query extents";
  // The block reaches 2 units from the centre on each axis, so the larger coordinate tells how far
  // out the point is: (2.1, 0.4) would count as 2.1 and fail against 2.3.
  EXPECT_GE(std::max(std::fabs(onMesh->x), std::fabs(onMesh->z)), 2.0f + kClearance);
  EXPECT_TRUE(nav->samplePosition({6, 0, 6}).has_value());
  EXPECT_FALSE(nav->samplePosition({30, 0, 30}).has_value()) << "far off the floor";
}

class ObstacleYaw : public NavFixture, public ::testing::WithParamInterface<float> {};

TEST_P(ObstacleYaw, TurnedWallsAreRoutedAroundAsTheyStand) {
  const float yaw = GetParam();
  floor();
  wall({0, 1, 0}, {1, 2, 8}, yaw);
  ASSERT_TRUE(nav->build(engine).ok);
  std::vector<Vec3> route;
  // Both ends lie about 6.1 from the centre and the wall's corners reach about 4.03, so no yaw
  // puts an end inside the wall.
  ASSERT_TRUE(nav->findPath({-6, 0, 1}, {6, 0, -1}, route));
  EXPECT_GE(clearance(route, {0, 0, 0}, {0.5f, 0, 4.0f}, yaw), kClearance);
}

INSTANTIATE_TEST_SUITE_P(Yaws, ObstacleYaw, ::testing::Values(0.0f, 30.0f, 90.0f, 135.0f));

class FloorOrientation : public NavFixture, public ::testing::WithParamInterface<Vec3> {};

// A box's faces are wound outward whatever its pose, so its upper face is always the walkable one.
TEST_P(FloorOrientation, TheUpperFaceOfAFloorBoxIsWalkableInAnyPose) {
  SceneObject& f = floor();
  // The box is centred at y = -0.5 and one unit high, so each of these poses leaves its top at 0
  // and its bottom at -1. The half turns about x and z only change which of its own faces points
  // up.
  f.transform().setEulerAngles(GetParam());
  ASSERT_TRUE(nav->build(engine).ok);
  const auto p = nav->samplePosition({1, 0.3f, 1});
  ASSERT_TRUE(p.has_value());
  EXPECT_NEAR(p->y, 0.0f, 0.15f) << "on the top face, not the bottom one at -1";
}

INSTANTIATE_TEST_SUITE_P(Poses, FloorOrientation,
                         ::testing::Values(Vec3(0, 0, 0), Vec3(180, 0, 0), Vec3(0, 0, 180), Vec3(0, 45, 0)));

TEST_F(NavMeshBuild, TheSameGeometryIsTakenFromTheCacheAndAChangedOneIsBuilt) {
  floor();
  SceneObject& w = wall({0, 1, 0}, {1, 2, 8});
  ASSERT_TRUE(nav->build(engine).ok);
  // Copied, since later builds change what lastBuild reports.
  const std::uint64_t first = nav->lastBuild().key;

  EXPECT_TRUE(nav->build(engine).fromCache);
  EXPECT_EQ(nav->lastBuild().key, first);

  w.transform().setPosition({2, 1, 0});
  EXPECT_FALSE(nav->build(engine).fromCache);
  EXPECT_NE(nav->lastBuild().key, first);
  // Back to the first layout after another was built: the cache has to hold more than the latest
  // mesh. Four builds over two layouts leave two entries.
  w.transform().setPosition({0, 1, 0});
  EXPECT_TRUE(nav->build(engine).fromCache) << "the first layout is still cached";
  EXPECT_EQ(nav->cachedMeshes(), 2u);
}

TEST_F(NavMeshBuild, EnablingOrDisablingAMarkerMakesTheMeshStale) {
  floor();
  SceneObject& w = wall({0, 1, 0}, {1, 2, 8});
  nav->build(engine);
  EXPECT_FALSE(nav->dirty());
  w.setActive(false);
  // Switching the object off marks the mesh stale at once, with no frame in between; ensureBuilt
  // then replaces it.
  EXPECT_TRUE(nav->dirty());
  nav->ensureBuilt(engine);
  std::vector<Vec3> route;
  ASSERT_TRUE(nav->findPath({-5, 0, 0}, {5, 0, 0}, route));
  EXPECT_EQ(route.size(), 2u) << "the disabled wall no longer counts";
}

// Runs hooks in its per-frame and late callbacks.
class FrameHooks : public Component {
 public:
  static constexpr const char* kTypeName = "FrameHooks";
  static void describe(TypeBuilder<FrameHooks>& /*t*/) {}
  std::function<void()> whenUpdate, whenAfterUpdate;
  void update() override {
    // Calling an empty std::function throws, and a test may set only one of the hooks.
    if (whenUpdate) whenUpdate();
  }
  void afterUpdate() override {
    if (whenAfterUpdate) whenAfterUpdate();
  }
};

TEST_F(NavMeshBuild, AMarkerToggledInsideAFrameIsRebuiltAtTheEndOfThatFrameNotInTheMiddle) {
  floor();
  SceneObject& w = wall({0, 1, 0}, {1, 2, 8});
  NavAgent& agent = agentAt({-5, 0, 0});
  frames(1);  // no mesh yet: the agents' step builds one at once
  ASSERT_TRUE(nav->hasMesh());
  const std::uint64_t walled = nav->lastBuild().key;

  FrameHooks& hooks = engine.createObject("Hooks").addComponent<FrameHooks>();
  bool staleInLate = false;
  std::uint64_t keyInLate = 0;
  // Turns the wall off and asks for a route in the same update, the case where a rebuild in the
  // middle of a frame would be tempting. The hooks hold references to this test's locals and run
  // on every frame stepped.
  hooks.whenUpdate = [&] {
    w.setActive(false);
    agent.setDestination({5, 0, 0});
  };
  // Runs after the agents' step but before the rebuild at the end of the frame, so it still sees
  // the stale flag and the walled mesh's key.
  hooks.whenAfterUpdate = [&] {
    staleInLate = nav->dirty();
    keyInLate = nav->lastBuild().key;
  };
  frames(1);
  EXPECT_TRUE(staleInLate) << "the route request and the agents' step kept the mesh they had";
  EXPECT_EQ(keyInLate, walled);
  EXPECT_FALSE(nav->dirty());
  EXPECT_NE(nav->lastBuild().key, walled);
  std::vector<Vec3> route;
  ASSERT_TRUE(nav->findPath({-5, 0, 0}, {5, 0, 0}, route));
  EXPECT_EQ(route.size(), 2u) << "the wall is gone from the rebuilt mesh";
  EXPECT_TRUE(agent.hasPath()) << "the agent keeps its destination on the new mesh";
}

TEST_F(NavMeshBuild, AStaleMeshWithoutAgentsWaitsForTheFirstAgent) {
  // A menu: no markers, no agents. Its frames build nothing, so no empty geometry is reported.
  frames(3);
  // An empty error shows that no build was tried; building without geometry would have reported
  // one.
  EXPECT_TRUE(nav->lastBuild().error.empty()) << nav->lastBuild().error;
  EXPECT_FALSE(engine.log().contains("navigation mesh: the geometry is empty"));
  EXPECT_FALSE(nav->hasMesh());
  // A floor alone is not the trigger under test: the agent added next is what makes the following
  // frame build the mesh.
  floor();
  agentAt({-5, 0, 0});
  frames(1);
  EXPECT_TRUE(nav->hasMesh()) << "the first agent's step builds the mesh";
  EXPECT_FALSE(nav->dirty());
}

TEST_F(NavMeshBuild, BaseGeometryAndSourcesJoinTheMarkers) {
  NavGeometry base;
  // A floor of two triangles, its winding upward.
  base.addTriangles({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}}, {0, 1, 2, 0, 2, 3}, true);
  nav->setBaseGeometry(base);
  nav->addGeometrySource([](Engine&, NavGeometry& g) { g.addBox({0, 1, 0}, {0.5f, 1, 4}, 0.0f, false); });
  // The scene holds no markers, so the floor can only come from the base geometry and the wall
  // from the source callback; build has to merge both.
  ASSERT_TRUE(nav->build(engine).ok);
  std::vector<Vec3> route;
  ASSERT_TRUE(nav->findPath({-5, 0, 0}, {5, 0, 0}, route));
  EXPECT_GE(route.size(), 3u) << "the source's wall is in the way";
}

TEST_F(NavMeshBuild, BadTriangleIndicesAreSkippedAndCounted) {
  NavGeometry g;
  // With three vertices, (0, 1, 2) is valid, (0, 1, 7) points past the end and the trailing (2, 1)
  // is not a whole triangle. Two are skipped and one is kept.
  EXPECT_EQ(g.addTriangles({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 1, 2, 0, 1, 7, 2, 1}, true), 2);
  EXPECT_EQ(g.triangles.size(), 1u);
}

TEST_F(NavMeshBuild, NoGeometryIsAnErrorThatSaysSo) {
  const NavMeshBuildReport& report = nav->build(engine);
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.error.find("geometry is empty"), std::string::npos) << report.error;
  EXPECT_TRUE(engine.log().contains("navigation mesh: the geometry is empty"));
  EXPECT_FALSE(nav->hasMesh());
}

TEST_F(NavMeshBuild, AFloorTooSmallForTheAgentLeavesNoMesh) {
  // The mesh stays about the agent radius of 0.5 away from edges, so a floor 0.6 wide has nothing
  // left. There is geometry here, hence a different error from the empty case.
  floor({0, -0.5f, 0}, {0.6f, 1, 0.6f});
  const NavMeshBuildReport& report = nav->build(engine);
  EXPECT_FALSE(report.ok);
  EXPECT_NE(report.error.find("no walkable surface"), std::string::npos) << report.error;
}

TEST_F(NavMeshBuild, BadSettingsAreReported) {
  NavMeshSystemSettings settings;
  settings.build.cellSize = 0.0f;
  auto& other = engine.emplaceService<NavMeshSystem>(settings);
  // With a floor in place the failure can't be put down to empty geometry, so the error has to
  // name the cell sizes.
  floor();
  EXPECT_FALSE(other.build(engine).ok);
  EXPECT_NE(other.lastBuild().error.find("cell sizes"), std::string::npos);
}

}  // namespace
}  // namespace engine::test
