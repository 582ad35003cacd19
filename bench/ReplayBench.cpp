// What recording a play costs per frame: the recorder's own work (every queued event formatted, the
// frame's time, a state checksum every 30 frames, a flush once a second) over the input of real
// plays of "Level 3", with the bytes each frame adds to the file and the heap allocations it makes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/InputScript.h"
#include "app/PlayRecorder.h"
#include "app/RandomInput.h"
#include "app/Runtime.h"
#include "app/StateChecksum.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/ProgressStore.h"
#include "tests/support/CountingAllocator.h"

namespace {
[[maybe_unused]] const bool countingFromTheStart = (sightline::support::setCountingAllocations(true), true);

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;
constexpr std::uint64_t kPlayFrames = 800;

// Level 0 of "Level 3" in memory, its objects all there.
struct Level {
  Level() {
    app::RuntimeConfig config;
    config.assetsRoot = fs::path(SIGHTLINE_SOURCE_DIR) / "assets";
    config.consoleLog = false;
    config.network = "offline";
    runtime = std::make_unique<app::Runtime>(config);
    engine::Engine& e = runtime->engine();
    engine::Screen::install(e, "phone");
    runtime->openStore();
    e.service<engine::ProgressStore>().setInt("SelectedLevel", 0);
    auto prepared = engine::SceneManager::of(e).prepare("Level 3");
    engine::SceneManager::of(e).activate(prepared);
  }
  engine::Engine& engine() { return runtime->engine(); }
  std::unique_ptr<app::Runtime> runtime;
};

// The events each frame of a play queued, caught at the input's tap while it ran.
using Play = std::vector<std::vector<engine::Input::Event>>;

enum class Kind { Route, Random };

Play capture(Kind kind) {
  Level level;
  engine::Engine& e = level.engine();
  auto& input = engine::Input::of(e);
  Play play(kPlayFrames);
  std::uint64_t frame = 1;
  input.setTap([&](const engine::Input::Event& ev) { play[frame - 1].push_back(ev); });
  const auto route =
      app::InputScript::read(fs::path(SIGHTLINE_SOURCE_DIR) / "tests/app/fixtures/levels/win_level0.json");
  app::RandomInput random(1, kPlayFrames);
  for (; frame <= kPlayFrames; ++frame) {
    if (kind == Kind::Route) route.feed(frame, input);
    if (kind == Kind::Random) random.feed(frame, e);
    e.step(kFrame);
  }
  input.setTap({});
  return play;
}

// One iteration is one frame of the recorder's work; the play is replayed into it over and over,
// and the checksums read the level as it stands.
void BM_RecordFrame(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const Play play = capture(kind);
  Level level;
  engine::Engine& e = level.engine();
  const fs::path file = fs::temp_directory_path() / "sightline-bench-recording.json";
  std::uint64_t frames = 0, events = 0;
  std::size_t before = 0;
  {
    app::PlayRecorder recorder(file, e.log());
    recorder.begin({{"scene", "Level 3"}});
    // Through a tap, as the input calls it.
    const engine::Input::Tap tap = [&](const engine::Input::Event& ev) { recorder.queued(ev); };
    before = sightline::support::allocationCount();
    for (auto _ : state) {
      const auto& queued = play[frames % kPlayFrames];
      for (const auto& ev : queued) tap(ev);
      ++frames;
      recorder.frameStarts(frames, kFrame, e);
      recorder.frameEnded(frames, e);
      events += queued.size();
    }
    const auto allocations = static_cast<double>(sightline::support::allocationCount() - before);
    recorder.close(e);
    state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(recorder.bytes()) / frames);
    state.counters["events_per_frame"] = benchmark::Counter(static_cast<double>(events) / frames);
    state.counters["allocs_per_frame"] = benchmark::Counter(allocations / frames);
  }
  fs::remove(file);
}
BENCHMARK(BM_RecordFrame)->ArgName("random")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// One checkpoint's state checksum over the level (every object's transform, the clock, the store).
void BM_StateChecksum(benchmark::State& state) {
  Level level;
  engine::Engine& e = level.engine();
  for (int i = 0; i < 10; ++i) e.step(kFrame);
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(app::stateChecksum(e));
  state.counters["objects"] = benchmark::Counter(static_cast<double>(e.allObjects().size()));
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(sightline::support::allocationCount() - before) /
                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StateChecksum)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
