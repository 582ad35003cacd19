// The spring smoothing towards a goal and the normalised blend of rotations.
#include "engine/core/Math.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct SpringCase {
  const char* name;
  float smoothTime;
  Vec3 start;
  Vec3 goal;
};

class SmoothDampTest : public ::testing::TestWithParam<SpringCase> {};

// From rest, the spring closes in on the goal every step, never crossing it, and arrives.
TEST_P(SmoothDampTest, ClosesInWithoutPassingTheGoal) {
  const SpringCase& c = GetParam();
  Vec3 p = c.start;
  Vec3 velocity(0.0f);
  float lastDistance = glm::distance(p, c.goal);
  for (int i = 0; i < 600; ++i) {
    p = smoothDamp(p, c.goal, velocity, c.smoothTime, kFrame);
    const float d = glm::distance(p, c.goal);
    ASSERT_LE(d, lastDistance + 1e-6f) << "step " << i;
    ASSERT_GE(glm::dot(c.goal - c.start, c.goal - p), -1e-6f) << "passed the goal at step " << i;
    lastDistance = d;
  }
  EXPECT_LT(lastDistance, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    SmoothingTimes, SmoothDampTest,
    ::testing::Values(SpringCase{"TrackingAtSixtyFps", 0.3f * kFrame, {0, 0, 0}, {4, 1, -2}},
                      SpringCase{"ReturningAtSixtyFps", 30.0f * kFrame, {10, 2, 0}, {0, 1, 0}},
                      SpringCase{"Slow", 1.0f, {-3, 0, 5}, {3, 0, -5}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SmoothDamp, TinySmoothingTimeSitsAlmostOnTheGoalAfterTwoSteps) {
  Vec3 velocity(0.0f);
  Vec3 p = smoothDamp({10, 0, 0}, {0, 0, 0}, velocity, 0.3f * kFrame, kFrame);
  EXPECT_LT(p.x, 1.0f);
  EXPECT_GT(p.x, 0.0f);
  p = smoothDamp(p, {0, 0, 0}, velocity, 0.3f * kFrame, kFrame);
  EXPECT_LT(p.x, 0.05f);
}

TEST(SmoothDamp, AStepThatWouldOvershootStopsOnTheGoalWithNoVelocity) {
  // Rushing at the goal far faster than the spring would: the step lands on it.
  Vec3 velocity(1000.0f, 0.0f, 0.0f);
  const Vec3 p = smoothDamp({0, 0, 0}, {1, 0, 0}, velocity, 1.0f, 0.1f);
  EXPECT_EQ(p, Vec3(1, 0, 0));
  EXPECT_EQ(velocity, Vec3(0.0f));
}

TEST(SmoothDamp, VelocityCarriesOverBetweenSteps) {
  // Two half steps with the velocity kept come out where one step does, to first order.
  Vec3 v1(0.0f), v2(0.0f);
  const Vec3 whole = smoothDamp({0, 0, 0}, {1, 0, 0}, v1, 0.5f, 0.02f);
  Vec3 half = smoothDamp({0, 0, 0}, {1, 0, 0}, v2, 0.5f, 0.01f);
  half = smoothDamp(half, {1, 0, 0}, v2, 0.5f, 0.01f);
  EXPECT_NEAR(whole.x, half.x, 2e-4f);
  EXPECT_GT(v2.x, 0.0f);
}

TEST(SmoothDamp, AStepOfNoTimeChangesNothing) {
  Vec3 velocity(2, 0, 0);
  EXPECT_EQ(smoothDamp({1, 2, 3}, {0, 0, 0}, velocity, 0.3f, 0.0f), Vec3(1, 2, 3));
  EXPECT_EQ(velocity, Vec3(2, 0, 0));
}

TEST(Nlerp, EndsAndMiddleOfAYaw) {
  const Quat a = quatFromEuler({0, 0, 0});
  const Quat b = quatFromEuler({0, 90, 0});
  EXPECT_LT(angleBetween(nlerp(a, b, 0.0f), a), 0.01f);
  EXPECT_LT(angleBetween(nlerp(a, b, 1.0f), b), 0.01f);
  EXPECT_NEAR(eulerFromQuat(nlerp(a, b, 0.5f)).y, 45.0f, 0.01f);
  // t is clamped.
  EXPECT_LT(angleBetween(nlerp(a, b, 3.0f), b), 0.01f);
  EXPECT_LT(angleBetween(nlerp(a, b, -1.0f), a), 0.01f);
  EXPECT_NEAR(glm::length(nlerp(a, b, 0.3f)), 1.0f, 1e-6f);
}

TEST(Nlerp, TakesTheShorterWayWhicheverSignTheGoalHas) {
  const Quat a = quatFromEuler({0, 10, 0});
  const Quat b = -quatFromEuler({0, 350, 0});  // 20 degrees away, stored with the far sign
  const float yaw = eulerFromQuat(nlerp(a, b, 0.5f)).y;
  EXPECT_TRUE(yaw < 0.01f || yaw > 359.99f) << yaw;
}

}  // namespace
}  // namespace engine
