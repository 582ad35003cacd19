// What "How you were seen" costs while a level is played: the sighting ring's capture at the end of
// a frame (timed alone, the rest of the frame untimed), its memory, and its heap allocations a
// frame, for levels of 1, 4 and 20 walking guards.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/store/MemoryStore.h"
#include "game/GameTypes.h"
#include "game/enemy/Enemy.h"
#include "game/gameplay/GameplayScript_Handler.h"
#include "game/gameplay/LevelModel_Handler.h"
#include "game/gameplay/SightingRecorder.h"
#include "game/gameplay/TimerScript.h"
#include "tests/support/CountingAllocator.h"

namespace {

using engine::Vec3;
constexpr double kFrame = 1.0 / 60.0;

// Builds a small level by hand, moves its actors every frame and times one capture per iteration.
// The range argument is the number of guards, so the three runs show how the capture's cost grows
// with them.
void BM_SightingCapture(benchmark::State& state) {
  const int guards = static_cast<int>(state.range(0));
  engine::Engine e;
  e.log().setConsole(false);
  game::registerGameTypes(e.types());
  e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
  engine::Scene& scene = e.createScene("Level 3", 3);
  auto make = [&](const std::string& name, engine::SceneObject* parent = nullptr) -> engine::SceneObject& {
    return e.createObject(scene, name, parent);
  };
  auto& level = make("Level0");
  // Switched off before its children and references are added; this function never switches it on
  // itself, it only lists the level with the controller below.
  level.setActive(false);
  auto& model = level.addComponent<game::LevelModel_Handler>();
  model.timerScript = &make("Timer", &level).addComponent<game::TimerScript>();
  auto& player = make("Player", &level);
  model.player = &player;
  auto& root = make("Guards", &level);
  model.enemies = &root;
  std::vector<engine::SceneObject*> walkers;
  for (int g = 0; g < guards; ++g) {
    auto& o = make("Guard" + std::to_string(g + 1), &root);
    auto& en = o.addComponent<game::Enemy>();
    en.viewRadius = 5.0f;
    en.viewAngle = 70.0f;
    walkers.push_back(&o);
  }
  make("GameplayController").addComponent<game::GameplayScript_Handler>().Levels.emplace_back(&level);
  // The frame does not run it: each iteration calls it once, alone on the clock.
  auto& recorder = make("Recorder").addComponent<game::SightingRecorder>();
  recorder.setEnabled(false);
  e.activateScene(scene);

  // Poses follow the engine's clock, so they change only because a step comes between two calls.
  // The player weaves while advancing 2 units a second. Guards circle the origin at radius 4, one
  // radian apart: at t = 0 guard 0 stands at (4, 0, 0) and guard 1 near (2.16, 0, 3.37). The
  // factor 57 roughly turns radians into degrees, so each guard's yaw keeps pace with its orbit.
  const auto walk = [&] {
    const float t = static_cast<float>(e.time().time());
    player.transform().setPosition({std::sin(t), 0.0f, 2.0f * t});
    for (std::size_t g = 0; g < walkers.size(); ++g) {
      const float a = t + static_cast<float>(g);
      walkers[g]->transform().setPositionAndRotation({4.0f * std::cos(a), 0.0f, 4.0f * std::sin(a)},
                                                     engine::quatFromEuler({0.0f, 57.0f * a, 0.0f}));
    }
  };
  for (int i = 0; i < 300; ++i) {  // past the ring's length, so every capture overwrites
    walk();
    e.step(kFrame);
    recorder.afterUpdate();
  }
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    walk();
    e.step(kFrame);
    // Counting is on only around the capture, which keeps allocations by the walk and the step out
    // of the total. Both switches lie outside the two clock readings, so their cost isn't timed.
    const std::uint64_t before = sightline::support::allocationCount();
    sightline::support::setCountingAllocations(true);
    const auto start = std::chrono::steady_clock::now();
    recorder.afterUpdate();
    const auto end = std::chrono::steady_clock::now();
    sightline::support::setCountingAllocations(false);
    allocations += sightline::support::allocationCount() - before;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // Overwriting is the steady state being measured; a ring still filling would make the figures
  // describe another case.
  if (recorder.sampleCount() != recorder.capacity())
    state.SkipWithError("the ring is not full; the workload is wrong");
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["ringBytes"] = static_cast<double>(recorder.bytesReserved());
  state.counters["samples"] = static_cast<double>(recorder.capacity());
  // Time between the first and last samples held: n samples span n - 1 gaps.
  state.counters["seconds"] = recorder.sample(recorder.sampleCount() - 1).time - recorder.sample(0).time;
}
// Manual time makes the reported time the seconds passed to SetIterationTime; the CPU column still
// covers the whole loop body, walk and step included.
BENCHMARK(BM_SightingCapture)->ArgName("guards")->Arg(1)->Arg(4)->Arg(20)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
