// The band along a view cone's border: every inner point lies inside the cone at the band's
// width from the edges next to it, whichever way the fan winds, and a sharp apex is cut short.
#include "game/enemy/ConeOutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

namespace game {
namespace {

using engine::Vec3;

// A 90-degree fan from the origin along +Z, radius 5, `n` rim points, wound either way.
std::vector<Vec3> fan(int n, bool reversed) {
  std::vector<Vec3> v{Vec3(0.0f)};
  for (int i = 0; i < n; ++i) {
    const float a = -0.785398f + 1.570796f * static_cast<float>(i) / static_cast<float>(n - 1);
    v.emplace_back(5.0f * std::sin(a), 0.0f, 5.0f * std::cos(a));
  }
  if (reversed) std::reverse(v.begin() + 1, v.end());
  return v;
}

float distanceToSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

TEST(ConeOutline, InnerPointsSitTheBandsWidthInsideWhicheverWayTheFanWinds) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "clockwise" : "counter-clockwise");
    const std::vector<Vec3> cone = fan(24, reversed);
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> triangles;
    ConeOutline::buildBand(cone, 0.2f, vertices, triangles);
    ASSERT_EQ(vertices.size(), 2 * cone.size());
    ASSERT_EQ(triangles.size(), 6 * cone.size());
    for (std::uint32_t index : triangles) EXPECT_LT(index, vertices.size());
    for (std::size_t i = 1; i + 1 < cone.size(); ++i) {
      const Vec3& inner = vertices[2 * i + 1];
      EXPECT_EQ(vertices[2 * i], cone[i]);
      EXPECT_LT(glm::length(inner), 5.0f) << "rim point " << i << " moves inwards";
      // Inside the 90-degree wedge, and about the width from the rim.
      EXPECT_LT(std::abs(inner.x), inner.z);
      EXPECT_NEAR(5.0f - glm::length(inner), 0.2f, 0.02f) << i;
    }
    // The rim's two ends sit the width from both their edges (the side and the arc).
    for (const std::size_t end : {std::size_t{1}, cone.size() - 1}) {
      const Vec3& inner = vertices[2 * end + 1];
      EXPECT_NEAR(distanceToSegment(inner, cone[0], cone[end]), 0.2f, 0.03f);
    }
    // The apex is cut at three widths instead of spiking along its bisector.
    EXPECT_LE(glm::length(vertices[1]), 3.0f * 0.2f + 1e-4f);
    EXPECT_GT(vertices[1].z, 0.0f) << "the apex's inner point lies inside the cone";
  }
}

TEST(ConeOutline, ADegenerateFanMakesNoBandAndTheBuffersKeepTheirRoom) {
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> triangles;
  ConeOutline::buildBand(fan(40, false), 0.1f, vertices, triangles);
  const std::size_t room = vertices.capacity();
  ConeOutline::buildBand({Vec3(0.0f), Vec3(1.0f, 0.0f, 1.0f)}, 0.1f, vertices, triangles);
  EXPECT_TRUE(vertices.empty());
  EXPECT_TRUE(triangles.empty());
  ConeOutline::buildBand(fan(40, false), 0.1f, vertices, triangles);
  EXPECT_EQ(vertices.capacity(), room) << "a rebuild of the same size allocates nothing";
  // Repeated points (the view rays' edge points can coincide) give finite vertices.
  std::vector<Vec3> repeated = fan(10, false);
  repeated.insert(repeated.begin() + 4, repeated[4]);
  ConeOutline::buildBand(repeated, 0.1f, vertices, triangles);
  for (const Vec3& v : vertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z));
}

}  // namespace
}  // namespace game
