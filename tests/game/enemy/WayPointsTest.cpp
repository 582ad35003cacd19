// The list walker on a flat navigation mesh: places taken in order and only on exact arrival,
// the route walked once, and the bounded turn of its forward axis.
#include "game/enemy/WayPoints.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavMeshSystem.h"

namespace game {
namespace {

using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;

class WayPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
    e.emplaceService<engine::NavMeshSystem>();
    auto& floor = e.createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<engine::NavMeshSurface>().size = {30, 1, 30};
  }

  WayPoints& walkerAt(const Vec3& position, const std::vector<Vec3>& places, bool withAgent = true) {
    walkerObject = &e.createObject("Walker");
    walkerObject->setActive(false);  // wired before it comes to life, as a scene would
    walkerObject->transform().setPosition(position);
    if (withAgent) {
      agent = &walkerObject->addComponent<engine::NavAgent>();
      agent->updateRotation = false;
      agent->speed = 4.0f;
    }
    auto& w = walkerObject->addComponent<WayPoints>();
    for (std::size_t i = 0; i < places.size(); ++i) {
      auto& place = e.createObject("Place" + std::to_string(i));
      place.transform().setPosition(places[i]);
      w.wayPointList.emplace_back(&place);
    }
    return w;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  Vec3 position() const { return walkerObject->transform().position(); }

  engine::Engine e;
  engine::SceneObject* walkerObject = nullptr;
  engine::NavAgent* agent = nullptr;
};

TEST_F(WayPointsTest, VisitsEveryPlaceInOrderAndStopsAfterTheLast) {
  const std::vector<Vec3> places{{4, 0, 0}, {4, 0, 4}, {-2, 0, 4}};
  WayPoints& w = walkerAt({0, 0, 0}, places);
  walkerObject->setActive(true);
  std::vector<int> seen;
  for (int i = 0; i < 1200 && w.currentWayPoint < 3; ++i) {
    if (seen.empty() || seen.back() != w.currentWayPoint) {
      seen.push_back(w.currentWayPoint);
      if (w.currentWayPoint > 0) {
        EXPECT_TRUE(engine::nearlyEqual(position(), places[static_cast<std::size_t>(w.currentWayPoint - 1)]))
            << "moved on only when standing on place " << w.currentWayPoint - 1;
      }
    }
    frames(1);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(w.currentWayPoint, 3);
  EXPECT_TRUE(engine::nearlyEqual(position(), places[2]));
  frames(240);
  EXPECT_EQ(w.currentWayPoint, 3);
  EXPECT_TRUE(engine::nearlyEqual(position(), places[2])) << "it never returns to the first place";
}

TEST_F(WayPointsTest, BeingCloseIsNotArriving) {
  // The agent stands on the floor; a place a hair above it is never reached exactly.
  WayPoints& w = walkerAt({0, 0, 0}, {{3, 0.001f, 0}, {0, 0, 3}});
  walkerObject->setActive(true);
  frames(300);
  EXPECT_LT(glm::distance(position(), Vec3(3, 0, 0)), 0.01f) << "it did walk there";
  EXPECT_EQ(w.currentWayPoint, 0);
}

TEST_F(WayPointsTest, AStartIndexFromTheSceneBeginsAtThatPlace) {
  WayPoints& w = walkerAt({0, 0, 0}, {{-5, 0, 0}, {0, 0, -5}, {2, 0, 2}});
  w.currentWayPoint = 2;
  walkerObject->setActive(true);
  frames(300);
  EXPECT_EQ(w.currentWayPoint, 3);
  EXPECT_TRUE(engine::nearlyEqual(position(), Vec3(2, 0, 2)));
}

TEST_F(WayPointsTest, AnEmptyListNeverMoves) {
  WayPoints& w = walkerAt({1, 0, 1}, {});
  walkerObject->transform().setEulerAngles({0, 40, 0});
  const engine::Quat facing = walkerObject->transform().rotation();
  walkerObject->setActive(true);
  frames(60);
  EXPECT_EQ(w.currentWayPoint, 0);
  EXPECT_EQ(position(), Vec3(1, 0, 1));
  EXPECT_EQ(walkerObject->transform().rotation(), facing);
}

TEST_F(WayPointsTest, TheForwardAxisTurnsAtMostSpeedTimesFrameTime) {
  // Without an agent the walker only turns, so each frame shows the turn alone.
  walkerAt({0, 0, 0}, {{0, 0, -10}}, false);  // straight behind
  walkerObject->setActive(true);
  e.step(0.02);
  Vec3 last = walkerObject->transform().forward();
  EXPECT_NEAR(std::acos(std::clamp(last.z, -1.0f, 1.0f)), 0.08f, 1e-4f) << "the first frame turns 0.08 rad";
  for (int i = 0; i < 30; ++i) {
    e.step(0.02);
    const Vec3 now = walkerObject->transform().forward();
    EXPECT_NEAR(std::acos(std::clamp(glm::dot(last, now), -1.0f, 1.0f)), 0.08f, 1e-4f) << "frame " << i;
    EXPECT_NEAR(glm::length(now), 1.0f, 1e-5f);
    last = now;
  }
  for (int i = 0; i < 20; ++i) e.step(0.02);
  EXPECT_TRUE(engine::nearlyEqual(walkerObject->transform().forward(), Vec3(0, 0, -1)) ||
              glm::distance(walkerObject->transform().forward(), Vec3(0, 0, -1)) < 1e-5f);
}

TEST_F(WayPointsTest, APlaceAboveTiltsTheForwardAxis) {
  walkerAt({0, 0, 0}, {{0, 5, 5}}, false);
  walkerObject->setActive(true);
  for (int i = 0; i < 60; ++i) e.step(0.02);
  const Vec3 f = walkerObject->transform().forward();
  EXPECT_NEAR(f.y, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-4f);
}

struct TurnCase {
  const char* what;
  Vec3 current, target;
  float maxRadians;
  Vec3 expected;
};
class RotateVectorTowardsTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(RotateVectorTowardsTest, TurnsByTheLimitAndKeepsTheLength) {
  const TurnCase& c = GetParam();
  const Vec3 r = rotateVectorTowards(c.current, c.target, c.maxRadians);
  EXPECT_NEAR(r.x, c.expected.x, 1e-5f);
  EXPECT_NEAR(r.y, c.expected.y, 1e-5f);
  EXPECT_NEAR(r.z, c.expected.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RotateVectorTowardsTest,
    ::testing::Values(TurnCase{"limited", {0, 0, 1}, {5, 0, 0}, 0.5f, {std::sin(0.5f), 0, std::cos(0.5f)}},
                      TurnCase{"reaches_within_the_limit",
                               {0, 0, 2},
                               {1, 0, 1},
                               1.0f,
                               Vec3(std::sqrt(0.5f), 0, std::sqrt(0.5f)) * 2.0f},
                      TurnCase{"zero_target_keeps_current", {0, 0, 1}, {0, 0, 0}, 1.0f, {0, 0, 1}},
                      TurnCase{"zero_limit_keeps_current", {1, 0, 0}, {0, 0, 1}, 0.0f, {1, 0, 0}}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(RotateVectorTowards, AnOppositeTargetIsTurnedTowardInsteadOfFlipped) {
  const Vec3 r = rotateVectorTowards({0, 0, 1}, {0, 0, -3}, 0.25f);
  EXPECT_NEAR(glm::length(r), 1.0f, 1e-5f);
  EXPECT_NEAR(std::acos(std::clamp(r.z, -1.0f, 1.0f)), 0.25f, 1e-4f);
}

}  // namespace
}  // namespace game
