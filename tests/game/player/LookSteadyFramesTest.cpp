// A dressed character walking and a cone outline following a cone rebuilt every frame must not
// touch the heap frame after frame. Counts every allocation this test program makes while counting.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Figure.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/store/MemoryStore.h"
#include "game/enemy/ConeOutline.h"
#include "game/player/CharacterLook.h"
#include "tests/support/CountingAllocator.h"

namespace game {
namespace {

TEST(LookSteadyFrames, AWalkingHatAndARebuiltConeOutlineAllocateNothing) {
  engine::Engine e;
  e.log().setConsole(false);
  engine::registerPrimitiveMeshes(e.assets());
  e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());

  engine::SceneObject& walker = e.createObject("Walker");
  walker.setActive(false);
  walker.addComponent<engine::Figure>().pose = engine::FigurePose::Walk;
  walker.addComponent<CharacterLook>().character = 1;  // cap: two pieces
  walker.setActive(true);

  engine::SceneObject& cone = e.createObject("Cone");
  auto& fill = cone.addComponent<engine::MeshRenderer>();
  auto fan = std::make_shared<engine::Mesh>("View Mesh");
  fill.mesh = fan;
  engine::SceneObject& band = e.createObject("Band");
  band.setActive(false);
  band.addComponent<engine::MeshRenderer>();
  band.addComponent<ConeOutline>().source = &fill;
  band.setActive(true);

  std::vector<engine::Vec3> points(31);
  std::vector<int> triangles;
  for (int i = 0; i + 2 < 31; ++i) triangles.insert(triangles.end(), {0, i + 1, i + 2});
  int frame = 0;
  auto step = [&] {
    // The cone sweeps as a patrolling guard's does: the same count of points, new places.
    const float yaw = 0.05f * static_cast<float>(frame++);
    points[0] = engine::Vec3(0.0f);
    for (int i = 1; i < 31; ++i) {
      const float a = yaw - 0.8f + 1.6f * static_cast<float>(i - 1) / 29.0f;
      points[static_cast<std::size_t>(i)] = engine::Vec3(4.0f * std::sin(a), 0.0f, 4.0f * std::cos(a));
    }
    fan->setVertices(points);
    fan->setTriangles(std::span<const int>(triangles));
    e.step(1.0 / 60.0);
  };
  for (int i = 0; i < 10; ++i) step();
  ASSERT_NE(walker.getComponent<CharacterLook>()->hat(), nullptr);
  ASSERT_GT(band.getComponent<ConeOutline>()->mesh()->vertexCount(), 0u);

  const std::uint64_t probed = [] {
    sightline::support::CountedAllocations counted;
    { std::vector<int> probe(4); }
    return counted.count();
  }();
  ASSERT_EQ(probed, 1u) << "the counter does count";
  const std::uint64_t allocations = [&] {
    sightline::support::CountedAllocations counted;
    for (int i = 0; i < 120; ++i) step();
    return counted.count();
  }();
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(band.getComponent<ConeOutline>()->mesh()->vertexCount(), 62u);
}

}  // namespace
}  // namespace game
