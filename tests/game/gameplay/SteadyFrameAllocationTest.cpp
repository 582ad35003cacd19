// A level in play (countdown, task bar, music, timeline) must not touch the heap frame after
// frame. Counts every allocation this test program makes while it runs frames.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "engine/anim/TimelinePlayer.h"
#include "game/gameplay/TaskBar.h"
#include "tests/support/CountingAllocator.h"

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

  const std::uint64_t allocations = [&] {
    sightline::support::CountedAllocations counted;
    s.frames(100);
    return counted.count();
  }();
  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(task.isLoading);
  EXPECT_TRUE(s.musicSource->isPlaying());
  EXPECT_NE(s.timerText->text, "");
}

}  // namespace
}  // namespace game::testing
