// Per-frame cost of the engine core: component dispatch, waiting routines, moving a transform tree
// and named messages, with the heap allocations they make (there should be none).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/EventList.h"
#include "tests/support/CountingAllocator.h"

namespace {
// Every allocation of the process is counted (see tests/support/CountingAllocator.h), from the start.
[[maybe_unused]] const bool countingFromTheStart = (sightline::support::setCountingAllocations(true), true);
}  // namespace

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kObjects = 1000;
constexpr int kComponentsPerObject = 10;
constexpr int kComponents = kObjects * kComponentsPerObject;

constexpr const char* kTickingNames[] = {"Ticking0", "Ticking1", "Ticking2", "Ticking3"};

// A trivial per-frame callback. Several types, so the mixed case shows what unpredictable
// indirect calls cost.
template <int N>
class Ticking : public engine::Component {
 public:
  static constexpr const char* kTypeName = kTickingNames[N];
  static void describe(engine::TypeBuilder<Ticking>& /*t*/) {}
  void update() override { ++ticks; }
  std::uint64_t ticks = 0;
};

void addTicking(engine::SceneObject& o, int type) {
  switch (type) {
    case 0: o.addComponent<Ticking<0>>(); break;
    case 1: o.addComponent<Ticking<1>>(); break;
    case 2: o.addComponent<Ticking<2>>(); break;
    default: o.addComponent<Ticking<3>>(); break;
  }
}

// Counters shared by the frame benchmarks: per-frame time is the benchmark's own time.
void reportFrames(benchmark::State& state, std::size_t allocationsBefore, int perFrameItems,
                  const char* perItem) {
  const auto frames = static_cast<double>(state.iterations());
  const auto allocations = static_cast<double>(sightline::support::allocationCount() - allocationsBefore);
  state.counters["allocs_per_frame"] = benchmark::Counter(allocations / frames);
  state.counters[perItem] =
      benchmark::Counter(frames * perFrameItems, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * perFrameItems);
}

// 10,000 components with a trivial update on 1,000 objects; the frame is dominated by their
// dispatch (nothing else has work). Args: how many component types, and how many components in a
// row share one type in dispatch order (1: every call goes to another type than the last).
void BM_UpdateDispatch(benchmark::State& state) {
  const int types = static_cast<int>(state.range(0));
  const int run = static_cast<int>(state.range(1));
  engine::Engine engine;
  engine.log().setConsole(false);
  for (int i = 0; i < kObjects; ++i) {
    engine::SceneObject& o = engine.createObject("O" + std::to_string(i));
    for (int k = 0; k < kComponentsPerObject; ++k)
      addTicking(o, ((i * kComponentsPerObject + k) / run) % types);
  }
  for (int i = 0; i < 10; ++i) engine.step(kFrame);  // start pass and buffers settle
  if (engine.updateListSize() != kComponents) state.SkipWithError("not every component is dispatched");

  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) engine.step(kFrame);
  reportFrames(state, before, kComponents, "per_component");
}
BENCHMARK(BM_UpdateDispatch)
    ->ArgNames({"types", "run"})
    ->Args({1, kComponentsPerObject})
    ->Args({4, kComponentsPerObject})
    ->Args({4, 1})
    ->Unit(benchmark::kMicrosecond);

// The frame with nothing to dispatch: the fixed cost the dispatch figures include.
void BM_EmptyFrame(benchmark::State& state) {
  engine::Engine engine;
  engine.log().setConsole(false);
  for (int i = 0; i < kObjects; ++i) engine.createObject("O" + std::to_string(i));
  engine.step(kFrame);
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) engine.step(kFrame);
  reportFrames(state, before, 1, "per_frame");
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

class Waiter : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Waiter";
  static void describe(engine::TypeBuilder<Waiter>& /*t*/) {}
  engine::Routine waitForever() {
    for (;;) co_await engine::WaitSeconds{1e9};
  }
  engine::Routine everyFrame() {
    for (;;) {
      ++resumes;
      co_await engine::NextFrame{};
    }
  }
  std::uint64_t resumes = 0;
};

enum class WaitKind { FarFuture, NextFrame };

// 10,000 routines on 1,000 components (ten each) that either wait scaled seconds far in the
// future (the scheduler only checks them) or wait one frame (every one resumes every frame).
void BM_WaitingRoutines(benchmark::State& state) {
  const auto kind = static_cast<WaitKind>(state.range(0));
  engine::Engine engine;
  engine.log().setConsole(false);
  for (int i = 0; i < kObjects; ++i) {
    Waiter& w = engine.createObject("W" + std::to_string(i)).addComponent<Waiter>();
    for (int k = 0; k < kComponentsPerObject; ++k)
      w.startRoutine(kind == WaitKind::FarFuture ? w.waitForever() : w.everyFrame());
  }
  for (int i = 0; i < 10; ++i) engine.step(kFrame);
  if (engine.scheduler().routineCount() != kComponents) state.SkipWithError("routines missing");

  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) engine.step(kFrame);
  reportFrames(state, before, kComponents, "per_routine");
}
BENCHMARK(BM_WaitingRoutines)
    ->ArgName("next_frame")
    ->Arg(static_cast<int>(WaitKind::FarFuture))
    ->Arg(static_cast<int>(WaitKind::NextFrame))
    ->Unit(benchmark::kMicrosecond);

// A figure-like tree (a root, 10 children, 10 grandchildren each): the root moves, as a walker's
// root does every physics step, and one grandchild's world position is read, as a renderer or a
// query reads it.
void BM_MoveRootReadLeaf(benchmark::State& state) {
  engine::Engine engine;
  engine.log().setConsole(false);
  engine::SceneObject& root = engine.createObject("Root");
  engine::SceneObject* leaf = nullptr;
  for (int i = 0; i < 10; ++i) {
    engine::SceneObject& child = engine.createObject("C" + std::to_string(i), &root);
    for (int k = 0; k < 10; ++k) leaf = &engine.createObject("G" + std::to_string(k), &child);
  }
  float x = 0.0f;
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) {
    x += 0.001f;
    root.transform().setPosition({x, 0.0f, 0.0f});
    benchmark::DoNotOptimize(leaf->transform().position());
  }
  reportFrames(state, before, 1, "per_move");
}
BENCHMARK(BM_MoveRootReadLeaf);

class Listener : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Listener";
  static void describe(engine::TypeBuilder<Listener>& t) { t.op("VideoWatches", &Listener::VideoWatches); }
  void VideoWatches() { ++heard; }
  int heard = 0;
};

// A named message to an object with four components, one of which takes it.
void BM_SendMessage(benchmark::State& state) {
  engine::Engine engine;
  engine.log().setConsole(false);
  engine::SceneObject& o = engine.createObject("Target");
  for (int k = 0; k < 3; ++k) addTicking(o, k);
  Listener& listener = o.addComponent<Listener>();
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(engine::sendMessage(&o, "VideoWatches"));
  reportFrames(state, before, 1, "per_message");
  if (listener.heard == 0) state.SkipWithError("the message went nowhere");
}
BENCHMARK(BM_SendMessage);

}  // namespace

BENCHMARK_MAIN();
