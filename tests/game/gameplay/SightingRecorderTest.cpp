// The ring behind "How you were seen": it keeps at least its seconds of game time whatever the
// frame rate, allocates nothing frame after frame, adds nothing while the level is held, and
// stops on a sighting with the guard's pose from before the guard turned.
#include "game/gameplay/SightingRecorder.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "game/enemy/Enemy.h"
#include "tests/support/CountingAllocator.h"

namespace game::testing {
namespace {

// Level 0 with a player and three guards that the test walks about, and the recorder.
struct RecordedLevel {
  explicit RecordedLevel() : s({.levels = {{}}}) {
    s.build();
    engine::Scene& scene = s.controller->object().scene();
    engine::SceneObject& root = *s.controller->Levels[0].get();
    LevelModel_Handler& model = *s.levels[0];
    player = &s.e.createObject(scene, "Player", &root);
    engine::SceneObject& guardsRoot = s.e.createObject(scene, "Guards", &root);
    for (int g = 0; g < 3; ++g) {
      engine::SceneObject& o = s.e.createObject(scene, "Guard" + std::to_string(g + 1), &guardsRoot);
      Enemy& e = o.addComponent<Enemy>();
      e.viewRadius = 5.0f + static_cast<float>(g);
      e.viewAngle = 70.0f;
      e.meshResolution = 0.6f;
      guards.push_back(&e);
    }
    model.player = player;
    model.enemies = &guardsRoot;
    recorder = &s.e.createObject(scene, "Recorder").addComponent<SightingRecorder>();
    s.activate();
  }
  // Everyone a step further along a path of their own.
  void walk() {
    const float t = static_cast<float>(s.e.time().time());
    player->transform().setPosition({std::sin(t), 0.0f, 2.0f * t});
    for (std::size_t g = 0; g < guards.size(); ++g) {
      const float a = t + static_cast<float>(g);
      guards[g]->object().transform().setPosition({4.0f * std::cos(a), 0.0f, 4.0f * std::sin(a)});
      guards[g]->object().transform().setEulerAngles({0.0f, 57.0f * a, 0.0f});
    }
  }
  void frames(int n, double dt) {
    for (int i = 0; i < n; ++i) {
      walk();
      s.e.step(dt);
    }
  }

  GameplayScene s;
  engine::SceneObject* player = nullptr;
  std::vector<Enemy*> guards;
  SightingRecorder* recorder = nullptr;
};

class SightingRecorderRates : public ::testing::TestWithParam<double> {};

TEST_P(SightingRecorderRates, TheRingKeepsItsSecondsAndAFrameAllocatesNothing) {
  const double dt = GetParam();
  RecordedLevel level;
  level.frames(5, dt);  // the level starts and the ring is sized
  const auto& rec = *level.recorder;
  ASSERT_EQ(rec.guardCount(), 3u);
  const std::size_t capacity = rec.capacity();
  EXPECT_EQ(capacity, SightingRecorder::capacityFor(rec.keepSeconds, rec.sampleInterval));

  const int frames = static_cast<int>(std::ceil(10.0 / dt));
  const std::uint64_t allocations = [&] {
    sightline::support::CountedAllocations counted;
    level.frames(frames, dt);
    return counted.count();
  }();
  EXPECT_EQ(allocations, 0u) << "a frame only writes into the ring";
  EXPECT_EQ(rec.capacity(), capacity) << "the ring never grows";

  ASSERT_EQ(rec.sampleCount(), capacity) << "ten seconds fill it";
  const double newest = rec.sample(capacity - 1).time, oldest = rec.sample(0).time;
  EXPECT_GE(newest - oldest, static_cast<double>(rec.keepSeconds)) << "it holds at least its seconds";
  for (std::size_t i = 1; i < capacity; ++i)
    ASSERT_GE(rec.sample(i).time - rec.sample(i - 1).time, static_cast<double>(rec.sampleInterval) * 0.999)
        << i;
  // A sample is how its frame ended (at a high frame rate not every frame takes one).
  for (int i = 0; i < 10 && rec.sample(capacity - 1).frame != level.s.e.time().frameCount(); ++i)
    level.frames(1, dt);
  ASSERT_EQ(rec.sample(capacity - 1).frame, level.s.e.time().frameCount());
  const auto& last = rec.sample(capacity - 1);
  EXPECT_EQ(last.player, level.player->transform().position());
  for (std::size_t g = 0; g < 3; ++g) {
    const auto& pose = rec.guardPose(capacity - 1, g);
    EXPECT_EQ(pose.position, level.guards[g]->object().transform().position()) << g;
    EXPECT_FLOAT_EQ(pose.viewRadius, 5.0f + static_cast<float>(g));
    EXPECT_FLOAT_EQ(pose.viewAngle, 70.0f);
  }
  EXPECT_FALSE(rec.sighting().happened);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, SightingRecorderRates,
                         ::testing::Values(1.0 / 30.0, 1.0 / 60.0, 1.0 / 144.0));

TEST(SightingRecorder, AHeldLevelAddsNothing) {
  RecordedLevel level;
  level.frames(30, kFrame);
  const std::size_t kept = level.recorder->sampleCount();
  level.s.e.time().setTimeScale(0.0f);
  level.frames(100, kFrame);
  EXPECT_EQ(level.recorder->sampleCount(), kept) << "paused or briefed, the level adds no samples";
  level.s.e.time().setTimeScale(1.0f);
  level.frames(1, kFrame);
  EXPECT_EQ(level.recorder->sampleCount(), kept + 1);
}

TEST(SightingRecorder, ASightingIsKeptWithTheGuardAsItLookedAndEndsTheRecording) {
  RecordedLevel level;
  level.frames(60, kFrame);
  auto& rec = *level.recorder;
  // The sight test runs before the guard turns to the player within the same frame: the eye is
  // where the guard stood as the last frame ended.
  Enemy& seer = *level.guards[1];
  const engine::Vec3 lookedFrom = seer.object().transform().position();
  const float lookedYaw = rec.guardPose(rec.sampleCount() - 1, 1).yaw;
  seer.object().transform().setPosition(lookedFrom + engine::Vec3(0.5f, 0.0f, 0.5f));
  seer.object().transform().setEulerAngles({0.0f, lookedYaw + 90.0f, 0.0f});
  seer.isDetected = true;
  level.s.frames(1);
  const auto& seen = rec.sighting();
  ASSERT_TRUE(seen.happened);
  EXPECT_EQ(seen.guard, 1u);
  EXPECT_EQ(seen.eye, lookedFrom);
  EXPECT_EQ(seen.player, level.player->transform().position());
  const std::size_t kept = rec.sampleCount();
  EXPECT_DOUBLE_EQ(rec.sample(kept - 1).time, seen.time) << "the last sample is the sighting's";
  EXPECT_EQ(rec.guardPose(kept - 1, 1).position, lookedFrom);
  EXPECT_FLOAT_EQ(rec.guardPose(kept - 1, 1).yaw, lookedYaw);

  // What follows (the run, the kick, the dialog) would push the seconds before it out of the ring.
  level.frames(600, kFrame);
  EXPECT_EQ(rec.sampleCount(), kept);
  EXPECT_DOUBLE_EQ(rec.sample(kept - 1).time, seen.time);
  EXPECT_EQ(level.s.logCount("saw the player at frame"), 1);
}

TEST(SightingRecorder, TheFailedDialogOffersThePlaybackOnlyAfterASighting) {
  struct Case {
    const char* what;
    bool sighting;
    LossCause cause;
    bool offered;
  };
  const Case cases[] = {
      {"caught after a sighting", true, LossCause::Caught, true},
      {"caught with nothing recorded", false, LossCause::Caught, false},
      {"seen, but the clock ran out first", true, LossCause::TimeOut, false},
      {"a loss of the scene's own", false, LossCause::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedLevel level;
    engine::Scene& scene = level.s.controller->object().scene();
    engine::SceneObject& safe = level.s.e.createObject(scene, "Safe", level.s.failedScreen);
    engine::SceneObject& button = level.s.e.createObject(scene, "Seen", &safe);
    button.setActive(false);
    level.frames(30, kFrame);
    if (c.sighting) level.guards[0]->isDetected = true;
    level.frames(1, kFrame);
    ASSERT_EQ(level.recorder->sighting().happened, c.sighting);
    if (c.cause != LossCause::None) level.s.controller->setLossCause(c.cause);
    level.s.controller->levelFailedDialoug();
    EXPECT_TRUE(level.s.failedScreen->activeSelf());
    EXPECT_EQ(button.activeSelf(), c.offered);
  }
}

}  // namespace
}  // namespace game::testing
