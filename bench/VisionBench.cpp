// What the enemies' view meshes cost: the fixed V20 workload (twenty cones among thirty walls),
// the same frames with every ray cast as a world query, and how the cost grows with enemies and
// with walls. Heap allocations (ours and the physics library's) are counted per frame.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/MemoryStore.h"
#include "game/GameTypes.h"
#include "game/enemy/Enemy.h"
#include "tests/support/CountingAllocator.h"

namespace {
// Every allocation of the process is counted (see tests/support/CountingAllocator.h), from the start.
[[maybe_unused]] const bool countingFromTheStart = (sightline::support::setCountingAllocations(true), true);
}  // namespace
namespace {
void* bulletAlloc(std::size_t n) {
  return sightline::support::countedMalloc(n);
}
void bulletFree(void* p) {
  sightline::support::countedFree(p);
}
}  // namespace

namespace game {

// The enemy's private steps and counts.
class EnemyProbe {
 public:
  static void draw(Enemy& e) { e.DrawFieldOfView(); }
  static std::uint64_t rays(const Enemy& e) { return e.raysCast_; }
  static void useViewRays(Enemy& e, bool on) { e.useViewRays_ = on; }
  // Obstacles the last rebuild tested its rays against.
  static std::size_t candidates(const Enemy& e) { return e.viewRays_ ? e.viewRays_->candidateCount() : 0; }
  // Rays the cone's caster handed to the world (outside its cone or reach).
  static std::uint64_t handedOn(const Enemy& e) { return e.viewRays_ ? e.viewRays_->stats().fallbacks : 0; }
};

}  // namespace game

namespace {

using engine::Vec3;

constexpr int kObstacleLayer = 9;
constexpr int kWarmUpFrames = 60;
constexpr int kMeasuredFrames = 600;
// Larger layouts repeat the V20 layout in cells of the walls' own pitch (6 x 7 by 5 x 7.5), four
// cells to a row, so the wall grid runs on unbroken.
constexpr float kCellPitchX = 42.0f;
constexpr float kCellPitchZ = 37.5f;
constexpr int kCellsPerRow = 4;

Vec3 cellOffset(int cell) {
  return {static_cast<float>(cell % kCellsPerRow) * kCellPitchX, 0.0f,
          static_cast<float>(cell / kCellsPerRow) * kCellPitchZ};
}

// Wall i: V20 box (i mod 30) of cell i / 30. Enemy e: V20 enemy (e mod 20) of cell e / 20.
struct Layout {
  Layout(int enemyCount, int wallCount) {
    e.log().setConsole(false);
    game::registerGameTypes(e.types());
    e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
    e.emplaceService<engine::PhysicsWorld>(e);
    for (int i = 0; i < wallCount; ++i) {
      const int b = i % 30;
      auto& o = e.createObject("Wall" + std::to_string(i));
      o.setLayer(kObstacleLayer);
      o.transform().setPosition(cellOffset(i / 30) + Vec3(-18.0f + static_cast<float>(b % 6) * 7.0f, 1.0f,
                                                          -18.0f + static_cast<float>(b / 6) * 7.5f));
      o.transform().setEulerAngles({0.0f, static_cast<float>((37 * b) % 180), 0.0f});
      o.addComponent<engine::BoxCollider>().setSize({1.0f, 4.0f, 4.0f});
    }
    for (int i = 0; i < enemyCount; ++i) {
      const int s = i % 20;
      auto& o = e.createObject("Enemy" + std::to_string(i));
      o.transform().setPosition(cellOffset(i / 20) + Vec3(-16.0f + static_cast<float>(s % 5) * 8.0f, 1.0f,
                                                          -16.0f + static_cast<float>(s / 5) * 9.0f));
      auto& holder = e.createObject("ViewMesh", &o).addComponent<engine::MeshRenderer>();
      auto& en = o.addComponent<game::Enemy>();
      en.viewRadius = 8.0f;
      en.viewAngle = 90.0f;
      en.meshResolution = 1.0f;
      en.edgeResolveIterations = 4;
      en.edgeDstThreshold = 0.5f;
      en.maskCutawayDst = 0.1f;
      en.obstacleMask = engine::layerBit(kObstacleLayer);
      en.viewMeshFilter = &holder;
      enemies.push_back(&en);
    }
    e.step(1.0 / 60.0);  // starts the enemies: their meshes and ray casters
  }

  // Frame f: every enemy turns to its yaw and rebuilds its view mesh.
  void frame(int f) {
    for (std::size_t i = 0; i < enemies.size(); ++i) {
      game::Enemy& en = *enemies[i];
      const float yaw = std::fmod(18.0f * static_cast<float>(i) + 0.5f * static_cast<float>(f), 360.0f);
      en.object().transform().setEulerAngles({0.0f, yaw, 0.0f});
      game::EnemyProbe::draw(en);
    }
  }

  std::uint64_t rays() const {
    std::uint64_t n = 0;
    for (const game::Enemy* en : enemies) n += game::EnemyProbe::rays(*en);
    return n;
  }
  std::uint64_t handedOn() const {
    std::uint64_t n = 0;
    for (const game::Enemy* en : enemies) n += game::EnemyProbe::handedOn(*en);
    return n;
  }
  std::uint64_t candidates() const {
    std::uint64_t n = 0;
    for (const game::Enemy* en : enemies) n += game::EnemyProbe::candidates(*en);
    return n;
  }
  std::uint64_t viewPoints() const {
    std::uint64_t n = 0;
    for (const game::Enemy* en : enemies) n += en->viewMeshFilter->mesh->vertexCount() - 1;
    return n;
  }

  engine::Engine e;
  std::vector<game::Enemy*> enemies;
};

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One iteration is one frame; the run is the 60 warm-up frames, then exactly the 600 measured ones.
void runFrames(benchmark::State& state, int enemyCount, int wallCount, bool viewRays) {
  Layout layout(enemyCount, wallCount);
  for (game::Enemy* en : layout.enemies) game::EnemyProbe::useViewRays(*en, viewRays);
  int f = 0;
  for (; f < kWarmUpFrames; ++f) layout.frame(f);
  if (state.max_iterations != kMeasuredFrames) {
    state.SkipWithError("the workload is 600 measured frames");
    return;
  }
  const std::uint64_t raysBefore = layout.rays();
  const std::uint64_t handedOnBefore = layout.handedOn();
  std::uint64_t viewPoints = 0;
  std::uint64_t candidates = 0;
  const std::uint64_t allocationsBefore = sightline::support::allocationCount();
  const double cpuBefore = threadCpuSeconds();
  for (auto _ : state) {
    layout.frame(f++);
    viewPoints += layout.viewPoints();  // a few reads an enemy: nothing beside the rebuilds
    candidates += layout.candidates();
  }
  const double cpu = threadCpuSeconds() - cpuBefore;
  const double allocations = static_cast<double>(sightline::support::allocationCount() - allocationsBefore);
  const double rays = static_cast<double>(layout.rays() - raysBefore);
  const double frames = static_cast<double>(state.iterations());
  state.counters["rays_per_frame"] = rays / frames;
  state.counters["view_points_per_frame"] = static_cast<double>(viewPoints) / frames;
  // Of the thread's own time, as the CPU column.
  state.counters["ns_per_ray"] = cpu * 1e9 / rays;
  state.counters["allocs_per_frame"] = allocations / frames;
  if (viewRays) {
    const double cones = frames * static_cast<double>(layout.enemies.size());
    state.counters["obstacles_per_cone"] = static_cast<double>(candidates) / cones;
    state.counters["world_rays_per_frame"] = static_cast<double>(layout.handedOn() - handedOnBefore) / frames;
  }
}

// Mean and median hide a loaded machine's slow runs less well than the fastest run does.
double fastest(const std::vector<double>& v) {
  double m = v.empty() ? 0.0 : v.front();
  for (const double x : v) m = std::min(m, x);
  return m;
}

void V20(benchmark::State& state) {
  runFrames(state, 20, 30, true);
}
void V20WorldRays(benchmark::State& state) {
  runFrames(state, 20, 30, false);
}
void Scaling(benchmark::State& state) {
  runFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
}

}  // namespace

BENCHMARK(V20)->Iterations(kMeasuredFrames)->ComputeStatistics("min", fastest)->Unit(benchmark::kMicrosecond);
// The same frames with every view-mesh ray a world query: what the fast path is measured against.
BENCHMARK(V20WorldRays)
    ->Iterations(kMeasuredFrames)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Scaling)
    ->ArgNames({"enemies", "walls"})
    ->ArgsProduct({{5, 20, 80}, {30, 120, 480}})
    ->Iterations(kMeasuredFrames)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // The physics library allocates through its own hook; route it through the counter too.
  btAlignedAllocSetCustom(bulletAlloc, bulletFree);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
