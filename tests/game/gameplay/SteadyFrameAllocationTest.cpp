// A level in play (countdown, task bar, music, timeline) must not touch the heap frame after
// frame. Counts every allocation this test program makes while it runs frames.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "engine/anim/TimelinePlayer.h"
#include "game/gameplay/TaskBar.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Out of line, so the compiler never pairs a new-expression with the free() below.
[[gnu::noinline]] void* allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* p) noexcept {
  std::free(p);
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer hands out some blocks with its own operator new before ours can take over; they
// come back here and reach free(). That pairing is deliberate in this program, every other check
// stays on.
extern "C" const char* __asan_default_options() {
  return "alloc_dealloc_mismatch=0";
}
#endif

// Every allocation of this program goes through these while the test counts.
void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

namespace game::testing {
namespace {

TEST(SteadyFrames, RunningLevelAllocatesNothing) {
  GameplayScene s({.levels = {{.isTimeOn = true, .timeAloted = 600.0f}}, .sound = true});
  s.build();
  auto& taskObject = s.e.createObject(s.controller->object().scene(), "Task");
  auto& task = taskObject.addComponent<TaskBar>();
  auto& bar = s.e.createObject(s.controller->object().scene(), "TaskBar").addComponent<engine::Image>();
  bar.setFillAmount(0.0f);
  task.LoadingBar = &bar;
  task.loading_Text = s.loadingText;
  auto& director =
      s.e.createObject(s.controller->object().scene(), "Director").addComponent<engine::TimelinePlayer>();
  auto cut = std::make_shared<engine::TimelineAsset>("pan", 100.0);
  engine::TimelineTransformTrack track;
  track.target = "Environment";
  track.keys = {{0.0, {0, 0, 0}, {}, {1, 1, 1}}, {100.0, {10, 0, 0}, {}, {1, 1, 1}}};
  cut->addTransform(track);
  s.activate();
  s.frames(1);
  director.play(cut);
  task.Task();
  s.frames(10);  // buffers reach their steady size

  counting = true;
  s.frames(100);
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_TRUE(task.isLoading);
  EXPECT_TRUE(s.musicSource->isPlaying());
  EXPECT_NE(s.timerText->text, "");
}

}  // namespace
}  // namespace game::testing
