// Cost of the physics queries the enemies make (rays against the 30 walls of the view-cone
// workload, the sphere search for a target), of one physics step (alone, among many static
// colliders, carrying a figure of child objects) and of the flat cone's 51 2D rays, with the heap
// allocations each makes in steady state (there should be none).
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "tests/support/CountingAllocator.h"

namespace {
// Every allocation of the process is counted (see tests/support/CountingAllocator.h), from the start.
[[maybe_unused]] const bool countingFromTheStart = (sightline::support::setCountingAllocations(true), true);
}  // namespace

namespace {

using namespace engine;

constexpr int kObstacleLayer = 8;
constexpr int kPlayerLayer = 9;

// The walls of the twenty-view-cone workload, the twenty enemy spots, and a walking player.
struct Level {
  Level() {
    e.log().setConsole(false);
    world = &e.emplaceService<PhysicsWorld>(e);
    for (int i = 0; i < 30; ++i) {
      SceneObject& wall = e.createObject("Wall");
      wall.setLayer(kObstacleLayer);
      wall.transform().setPosition(
          {-18.0f + static_cast<float>(i % 6) * 7.0f, 1.0f, -18.0f + static_cast<float>(i / 6) * 7.5f});
      wall.transform().setEulerAngles({0, static_cast<float>((37 * i) % 180), 0});
      wall.addComponent<BoxCollider>().setSize({1, 4, 4});
    }
    SceneObject& floor = e.createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().setSize({60, 1, 60});
    player = &e.createObject("Player");
    player->setLayer(kPlayerLayer);
    player->transform().setPosition({0.5f, 1, 2});
    player->addComponent<CapsuleCollider>().setRadius(0.4f);
    auto& body = player->addComponent<Rigidbody>();
    body.setCharacterMotion(true);
    body.setFreezeRotation(true, true, true);
    for (int i = 0; i < 20; ++i)
      enemies[i] = {-16.0f + static_cast<float>(i % 5) * 8.0f, 1.0f,
                    -16.0f + static_cast<float>(i / 5) * 9.0f};
    for (int i = 0; i < 10; ++i) e.step(Time::kFixedDeltaTime);
  }
  // The n-th ray of a view mesh: enemy n % 20, yaw stepping by one degree over a 90-degree cone.
  void ray(std::size_t n, Vec3& origin, Vec3& dir) const {
    origin = enemies[n % 20];
    dir = yawDirection(static_cast<float>(18 * (n % 20)) - 45.0f + static_cast<float>((n / 20) % 91));
  }

  Engine e;
  PhysicsWorld* world = nullptr;
  SceneObject* player = nullptr;
  std::array<Vec3, 20> enemies{};
};

void reportAllocations(benchmark::State& state, std::size_t before) {
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(sightline::support::allocationCount() - before),
                         benchmark::Counter::kAvgIterations);
}

void BM_RaycastAgainst30Walls(benchmark::State& state) {
  Level level;
  std::size_t n = 0, hits = 0;
  RaycastHit hit;
  Vec3 o, d;
  for (int i = 0; i < 1000; ++i) {
    level.ray(static_cast<std::size_t>(i), o, d);
    level.world->raycast(o, d, 8.0f, layerBit(kObstacleLayer), &hit);
  }
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) {
    Vec3 origin, dir;
    level.ray(n++, origin, dir);
    hits += level.world->raycast(origin, dir, 8.0f, layerBit(kObstacleLayer), &hit);
    benchmark::DoNotOptimize(hit);
  }
  reportAllocations(state, before);
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(n);
}
BENCHMARK(BM_RaycastAgainst30Walls);

void BM_RaycastAllAgainst30Walls(benchmark::State& state) {
  Level level;
  std::array<RaycastHit, 16> hits{};
  std::size_t n = 0, found = 0;
  Vec3 o, d;
  for (int i = 0; i < 1000; ++i) {
    level.ray(static_cast<std::size_t>(i), o, d);
    level.world->raycastAllNonAlloc(o, d, hits, 20.0f);
  }
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) {
    Vec3 origin, dir;
    level.ray(n++, origin, dir);
    found += level.world->raycastAllNonAlloc(origin, dir, hits, 20.0f, layerBit(kObstacleLayer));
    benchmark::DoNotOptimize(hits);
  }
  reportAllocations(state, before);
  state.counters["hits/ray"] = static_cast<double>(found) / static_cast<double>(n);
}
BENCHMARK(BM_RaycastAllAgainst30Walls);

// The enemy's target search: a sphere of the view radius on the player's layer.
void BM_OverlapSphereForTarget(benchmark::State& state) {
  Level level;
  std::array<Collider*, 1> first{};
  std::size_t n = 0, found = 0;
  for (int i = 0; i < 1000; ++i) level.world->overlapSphereNonAlloc(level.enemies[i % 20], 8.0f, first);
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) {
    found += level.world->overlapSphereNonAlloc(level.enemies[n++ % 20], 8.0f, first, layerBit(kPlayerLayer));
    benchmark::DoNotOptimize(first);
  }
  reportAllocations(state, before);
  state.counters["found share"] = static_cast<double>(found) / static_cast<double>(n);
}
BENCHMARK(BM_OverlapSphereForTarget);

// The same sphere on every layer: every wall within reach is tested exactly.
void BM_OverlapSphereAllLayers(benchmark::State& state) {
  Level level;
  std::array<Collider*, 32> found{};
  std::size_t n = 0, total = 0;
  for (int i = 0; i < 1000; ++i) level.world->overlapSphereNonAlloc(level.enemies[i % 20], 8.0f, found);
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) {
    total += level.world->overlapSphereNonAlloc(level.enemies[n++ % 20], 8.0f, found);
    benchmark::DoNotOptimize(found);
  }
  reportAllocations(state, before);
  state.counters["colliders/query"] = static_cast<double>(total) / static_cast<double>(n);
}
BENCHMARK(BM_OverlapSphereAllLayers);

// One frame of exactly one physics step with the player walking (moves swept, contacts sought).
void BM_PhysicsStepWithWalker(benchmark::State& state) {
  Level level;
  int f = 0;
  auto step = [&] {
    const float dir = (f++ / 50) % 2 == 0 ? 1.0f : -1.0f;
    level.player->transform().translate({0.06f * dir, 0, 0});
    level.e.step(Time::kFixedDeltaTime);
  };
  for (int i = 0; i < 200; ++i) step();
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) step();
  reportAllocations(state, before);
}
BENCHMARK(BM_PhysicsStepWithWalker);

// The same step with `colliders` more static boxes in the world (crates of a larger level): the
// step's own work should not grow with colliders that nothing touches.
void BM_PhysicsStepAmongColliders(benchmark::State& state) {
  Level level;
  const int extra = static_cast<int>(state.range(0));
  for (int i = 0; i < extra; ++i) {
    SceneObject& crate = level.e.createObject("Crate");
    crate.transform().setPosition(
        {-28.0f + static_cast<float>(i % 40) * 1.4f, 0.5f, 24.0f + static_cast<float>(i / 40) * 1.4f});
    crate.addComponent<BoxCollider>().setSize({1, 1, 1});
  }
  int f = 0;
  auto step = [&] {
    const float dir = (f++ / 50) % 2 == 0 ? 1.0f : -1.0f;
    level.player->transform().translate({0.06f * dir, 0, 0});
    level.e.step(Time::kFixedDeltaTime);
  };
  for (int i = 0; i < 200; ++i) step();
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) step();
  reportAllocations(state, before);
}
BENCHMARK(BM_PhysicsStepAmongColliders)->ArgName("colliders")->Arg(0)->Arg(400);

// The walker carries a figure: `children` objects in a chain of limbs, as an animated character
// has. Writing the body's pose back changes the transform of each of them.
void BM_PhysicsStepCarryingFigure(benchmark::State& state) {
  Level level;
  SceneObject* parent = level.player;
  for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
    SceneObject& limb = level.e.createObject("Limb", i % 4 == 0 ? level.player : parent);
    limb.transform().setLocalPosition({0, 0.1f, 0});
    parent = &limb;
  }
  int f = 0;
  auto step = [&] {
    // A turn as well as a move: position and rotation both change in the write-back.
    level.player->transform().translate({0.06f * ((f / 50) % 2 == 0 ? 1.0f : -1.0f), 0, 0});
    level.player->transform().setEulerAngles({0, static_cast<float>(f % 360), 0});
    ++f;
    level.e.step(Time::kFixedDeltaTime);
  };
  for (int i = 0; i < 200; ++i) step();
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) step();
  reportAllocations(state, before);
}
BENCHMARK(BM_PhysicsStepCarryingFigure)->ArgName("children")->Arg(40);

// One rebuild of the flat cone: 51 2D rays over 90 degrees among `colliders` boxes, nothing moving
// between the rays (as in a frame).
void BM_FlatConeRays2D(benchmark::State& state) {
  Engine e;
  e.log().setConsole(false);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    SceneObject& box = e.createObject("Box2D");
    box.transform().setPosition(
        {-20.0f + static_cast<float>(i % 10) * 4.0f, 3.0f + static_cast<float>(i / 10) * 4.0f, 0});
    box.addComponent<BoxCollider2D>().setSize({1, 1});
  }
  Physics2DWorld* world = Physics2DWorld::find(e);
  if (!world) {
    state.SkipWithError("no 2D world");
    return;
  }
  int hits = 0;
  auto fan = [&] {
    for (int i = 0; i < 51; ++i) {
      const float a = (135.0f - 1.8f * static_cast<float>(i)) * 0.017453292f;
      RaycastHit2D hit;
      hits +=
          world->raycast({0, 0}, {std::cos(a), std::sin(a)}, 12.0f, kDefaultRaycastLayers2D, &hit) ? 1 : 0;
    }
  };
  fan();
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) fan();
  benchmark::DoNotOptimize(hits);
  reportAllocations(state, before);
}
BENCHMARK(BM_FlatConeRays2D)->ArgName("colliders")->Arg(30)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
