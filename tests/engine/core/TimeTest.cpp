// Frame time: clamping, scaling, accumulated times and the frame count.
#include "engine/core/Time.h"

#include <ostream>

#include <gtest/gtest.h>

namespace engine {
namespace {

// Drives Time with made-up frame lengths, so no result depends on a real clock. The table runs one
// frame per case on a fresh Time and compares scaled and unscaled values; the later tests cover
// sums over many frames, a negative scale and the switch to the fixed step. The scale has to be
// set before beginFrame to affect that frame.
struct FrameTimeCase {
  const char* name;
  double realDelta;
  float timeScale;
  float expectedUnscaled;
  float expectedScaled;
};

void PrintTo(const FrameTimeCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameTime : public ::testing::TestWithParam<FrameTimeCase> {};

TEST_P(FrameTime, IsTheRealTimeClampedToAThirdOfASecondTimesTheScale) {
  const FrameTimeCase& c = GetParam();
  Time t;
  t.setTimeScale(c.timeScale);
  t.beginFrame(c.realDelta);
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), c.expectedUnscaled);
  EXPECT_FLOAT_EQ(t.deltaTime(), c.expectedScaled);
  EXPECT_NEAR(t.time(), static_cast<double>(c.expectedScaled), 1e-6);
  EXPECT_EQ(t.frameCount(), 1u);
}

// The order of clamp and scale shows in the 0.5 s frame at scale 0.5: clamped to 1/3 and then
// halved it gives 1/6, while scaling first would give 0.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTime,
    ::testing::Values(FrameTimeCase{"SixtyFps", 1.0 / 60, 1.0f, 1.0f / 60, 1.0f / 60},
                      FrameTimeCase{"ALongFrameIsClamped", 1.0, 1.0f, 1.0f / 3, 1.0f / 3},
                      FrameTimeCase{"ClampComesBeforeTheScale", 0.5, 0.5f, 1.0f / 3, 1.0f / 6},
                      FrameTimeCase{"JustUnderTheClampIsKept", 0.3, 1.0f, 0.3f, 0.3f},
                      FrameTimeCase{"ScaleTwoDoubles", 0.1, 2.0f, 0.1f, 0.2f},
                      FrameTimeCase{"ScaleZeroFreezesScaledTimeOnly", 1.0 / 60, 0.0f, 1.0f / 60, 0.0f},
                      FrameTimeCase{"ANegativeFrameTimeCountsAsZero", -0.5, 1.0f, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<FrameTimeCase>& p) { return std::string(p.param.name); });

TEST(Time, ScaledAndUnscaledTimesAccumulateSeparatelyAndFramesAreCounted) {
  Time t;
  for (int i = 0; i < 60; ++i) t.beginFrame(1.0 / 60);
  t.setTimeScale(0.25f);
  for (int i = 0; i < 60; ++i) t.beginFrame(1.0 / 60);
  EXPECT_NEAR(t.time(), 1.25, 1e-9);
  EXPECT_NEAR(t.unscaledTime(), 2.0, 1e-9);
  EXPECT_NEAR(t.realtimeSinceStartup(), 2.0, 1e-9);
  EXPECT_EQ(t.frameCount(), 120u);
}

TEST(Time, ANegativeTimeScaleIsClampedToZero) {
  Time t;
  t.setTimeScale(-3.0f);
  EXPECT_EQ(t.timeScale(), 0.0f);
  t.beginFrame(0.1);
  EXPECT_EQ(t.time(), 0.0);
}

TEST(Time, InsideAPhysicsStepTheFrameTimeIsTheFixedStep) {
  Time t;
  t.beginFrame(0.1);
  t.setInFixedStep(true);
  EXPECT_FLOAT_EQ(t.deltaTime(), 0.02f);
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), 0.1f);
  t.setInFixedStep(false);
  EXPECT_FLOAT_EQ(t.deltaTime(), 0.1f);
}

}  // namespace
}  // namespace engine
