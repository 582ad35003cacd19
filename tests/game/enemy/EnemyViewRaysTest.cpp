// The view mesh's rays go to a ray caster prepared once per rebuild; the meshes must come out as
// they do when every ray is the world's own query, over the whole twenty-cone workload, and must
// follow walls that code moves between frames.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EnemyFixture.h"

namespace game::testing {
namespace {

using engine::Vec3;

// Twenty cones among thirty walls, as the benchmark's workload lays them out.
class ViewRays : public ::testing::Test {
 protected:
  ViewRays() {
    e.log().setConsole(false);
    registerGameTypes(e.types());
    e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
    e.emplaceService<engine::PhysicsWorld>(e);
  }

  engine::SceneObject& wall(const Vec3& at, float yaw) {
    auto& o = e.createObject("Wall");
    o.setLayer(kWallLayer);
    o.transform().setPosition(at);
    o.transform().setEulerAngles({0.0f, yaw, 0.0f});
    o.addComponent<engine::BoxCollider>().setSize({1, 4, 4});
    return o;
  }

  Enemy& enemy(const Vec3& at) {
    auto& o = e.createObject("Enemy");
    o.transform().setPosition(at);
    auto& holder = e.createObject("ViewMesh", &o).addComponent<engine::MeshRenderer>();
    auto& en = o.addComponent<Enemy>();
    en.viewRadius = 8.0f;
    en.viewAngle = 90.0f;
    en.meshResolution = 1.0f;
    en.edgeResolveIterations = 4;
    en.edgeDstThreshold = 0.5f;
    en.maskCutawayDst = 0.1f;
    en.obstacleMask = engine::layerBit(kWallLayer);
    en.viewMeshFilter = &holder;
    return en;
  }

  void workload() {
    for (int i = 0; i < 30; ++i)
      wall({-18.0f + static_cast<float>(i % 6) * 7.0f, 1.0f, -18.0f + static_cast<float>(i / 6) * 7.5f},
           static_cast<float>((37 * i) % 180));
    for (int i = 0; i < 20; ++i)
      enemies.push_back(&enemy(
          {-16.0f + static_cast<float>(i % 5) * 8.0f, 1.0f, -16.0f + static_cast<float>(i / 5) * 9.0f}));
    e.step(kFrame);  // the enemies start
  }

  engine::Engine e;
  std::vector<Enemy*> enemies;
};

struct Rebuild {
  std::uint64_t rays;
  std::vector<Vec3> vertices;
};

Rebuild rebuild(Enemy& en, bool viewRays) {
  EnemyProbe::useViewRays(en, viewRays);
  const std::uint64_t before = EnemyProbe::rays(en);
  EnemyProbe::draw(en);
  return {EnemyProbe::rays(en) - before, EnemyProbe::mesh(en).vertices()};
}

// Each measured frame of the workload is rebuilt both ways: the same rays (so the same edges were
// found between hits and misses), the same view points, and the same places within 1e-4. The
// counts are the workload's own.
TEST_F(ViewRays, MeshesOfTheWorkloadAreThoseOfTheWorldsRayQuery) {
  workload();
  double rays = 0.0, viewPoints = 0.0;
  for (int f = 0; f < 660; ++f)
    for (std::size_t i = 0; i < enemies.size(); ++i) {
      Enemy& en = *enemies[i];
      const float yaw = std::fmod(18.0f * static_cast<float>(i) + 0.5f * static_cast<float>(f), 360.0f);
      en.object().transform().setEulerAngles({0.0f, yaw, 0.0f});
      const Rebuild world = rebuild(en, false);
      const Rebuild fast = rebuild(en, true);
      ASSERT_EQ(fast.rays, world.rays) << "frame " << f << ", enemy " << i;
      ASSERT_EQ(fast.vertices.size(), world.vertices.size()) << "frame " << f << ", enemy " << i;
      for (std::size_t v = 0; v < fast.vertices.size(); ++v)
        ASSERT_LT(glm::distance(fast.vertices[v], world.vertices[v]), 1e-4f)
            << "frame " << f << ", enemy " << i << ", vertex " << v;
      if (f >= 60) {
        rays += static_cast<double>(fast.rays);
        viewPoints += static_cast<double>(fast.vertices.size() - 1);
      }
    }
  EXPECT_NEAR(rays / 600.0, 2017.0, 20.17);
  EXPECT_NEAR(viewPoints / 600.0, 1912.7, 19.127);
}

// A wall put in front of a cone, then moved away, by code between two frames.
TEST_F(ViewRays, AWallMovedByCodeCutsTheNextMesh) {
  Enemy& en = enemy({0, 1, 0});
  e.step(kFrame);
  // How far the rim reaches, nearest and farthest, taking the forward push off again.
  auto reach = [&] {
    const auto& vertices = EnemyProbe::mesh(en).vertices();
    std::pair<float, float> r{1e9f, 0.0f};
    for (std::size_t v = 1; v < vertices.size(); ++v) {
      const float d = glm::length(vertices[v] - Vec3(0, 0, 0.1f));
      r = {std::min(r.first, d), std::max(r.second, d)};
    }
    return r;
  };
  EnemyProbe::draw(en);
  EXPECT_NEAR(reach().first, 8.0f, 1e-4f);
  auto& w = wall({0, 1, 30}, 90.0f);
  EnemyProbe::draw(en);
  EXPECT_NEAR(reach().first, 8.0f, 1e-4f);
  // Across the middle of the cone its face is 3.5 ahead; the rays at the sides pass it.
  w.transform().setPosition({0, 1, 4});
  EnemyProbe::draw(en);
  EXPECT_NEAR(reach().first, 3.5f, 1e-4f);
  EXPECT_NEAR(reach().second, 8.0f, 1e-4f);
  w.transform().setPosition({0, 1, 30});
  EnemyProbe::draw(en);
  EXPECT_NEAR(reach().first, 8.0f, 1e-4f);
}

}  // namespace
}  // namespace game::testing
