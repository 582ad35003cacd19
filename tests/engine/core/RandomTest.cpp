// The seeded generator: the same seed repeats its numbers, and points in the unit sphere fill the
// ball evenly rather than its surface or the cube around it.
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace engine {
namespace {

TEST(Random, TheSameSeedRepeatsItsNumbersAndAnotherDoesNot) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const Vec3 pa = a.insideUnitSphere();
    ASSERT_EQ(pa, b.insideUnitSphere());
    differs = differs || pa != c.insideUnitSphere();
  }
  EXPECT_TRUE(differs);
  a.setSeed(7);
  b.setSeed(7);
  EXPECT_EQ(a.value(), b.value());
}

TEST(Random, ValuesStayInTheHalfOpenUnitRange) {
  Random r;
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
}

TEST(Random, PointsInTheUnitSphereFillTheBallEvenly) {
  Random r(1);
  constexpr int kDraws = 20000;
  Vec3 mean(0.0f);
  double meanSquaredRadius = 0.0;
  int octants[8] = {};
  int nearCentre = 0;
  for (int i = 0; i < kDraws; ++i) {
    const Vec3 p = r.insideUnitSphere();
    const float r2 = glm::dot(p, p);
    ASSERT_LE(r2, 1.0f);
    mean += p;
    meanSquaredRadius += static_cast<double>(r2);
    ++octants[(p.x > 0) | ((p.y > 0) << 1) | ((p.z > 0) << 2)];
    if (r2 < 0.125f) ++nearCentre;
  }
  mean /= static_cast<float>(kDraws);
  EXPECT_LT(glm::length(mean), 0.02f);
  // Uniform in the ball: the mean squared radius is 3/5 (on the surface it would be 1).
  EXPECT_NEAR(meanSquaredRadius / kDraws, 0.6, 0.01);
  for (int count : octants) EXPECT_NEAR(count, kDraws / 8, kDraws / 40);
  // The inner ball of radius sqrt(1/8) holds (1/8)^1.5 of the volume, about 4.4 %.
  EXPECT_NEAR(nearCentre / static_cast<double>(kDraws), 0.0442, 0.006);
}

TEST(Random, TheEngineKeepsOneGeneratorInstalledOnFirstUse) {
  Engine e;
  e.log().setConsole(false);
  EXPECT_EQ(e.findService<Random>(), nullptr);
  Random& first = Random::of(e);
  EXPECT_EQ(&first, &Random::of(e));
  // Installed with the default seed: the same numbers as a fresh default generator.
  Random fresh;
  EXPECT_EQ(first.insideUnitSphere(), fresh.insideUnitSphere());
}

}  // namespace
}  // namespace engine
