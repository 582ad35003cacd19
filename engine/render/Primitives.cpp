// Builders for the primitive meshes. Each triangle is wound so that its face normal agrees with
// its vertices' normals, which keeps the clockwise-front rule without per-shape bookkeeping.
#include "engine/render/Primitives.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace engine {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Gathers a mesh as parallel arrays: position, normal and texture coordinate of a vertex share one
// index. Shapes add their vertices first and then refer to them by the indices vertex() returns,
// because triangle() looks up positions and normals at once.
struct Builder {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<std::uint32_t> indices;

  std::uint32_t vertex(const Vec3& p, const Vec3& n, const Vec2& uv = Vec2(0.0f)) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return static_cast<std::uint32_t>(positions.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // The cross product gives the side the corners face in their given order. If it points against
    // the summed vertex normals, swapping two corners turns the triangle round, so callers may
    // pass corners in either order. A triangle without area gives 0 and keeps its order.
    const Vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    const Vec3 wanted = normals[a] + normals[b] + normals[c];
    if (glm::dot(face, wanted) < 0.0f) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }
  // The corners must follow one another around the outline, since the quad is split along the
  // diagonal from a to c.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
  std::shared_ptr<Mesh> build(std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->setVertices(positions);
    mesh->setNormals(normals);
    mesh->setUVs(uvs);
    mesh->setTriangles(std::span<const std::uint32_t>(indices));
    return mesh;
  }
};

// A ring of vertices at height y with radius r; normals from `normalAt`.
template <class F>
std::uint32_t ring(Builder& b, int segments, float y, float r, float v, F normalAt) {
  // The ring takes segments + 1 consecutive indices from here. The last vertex repeats the first
  // position with u = 1 instead of 0, so a texture closes at the seam without running backwards.
  // `segments` must be at least 1, as it divides the angle.
  const auto first = static_cast<std::uint32_t>(b.positions.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
    // Angles start at +Z and turn towards +X: with 4 segments, i = 0 gives (0, 0, 1) and i = 1
    // gives (1, 0, 0).
    const Vec3 dir(std::sin(a), 0.0f, std::cos(a));
    b.vertex(Vec3(dir.x * r, y, dir.z * r), normalAt(dir),
             Vec2(static_cast<float>(i) / static_cast<float>(segments), v));
  }
  return first;
}

// Both rings must have been built with this same `segments`; the index s + 1 reaches their
// repeated last vertex, so no wrap-around is needed.
void joinRings(Builder& b, std::uint32_t lower, std::uint32_t upper, int segments) {
  for (int i = 0; i < segments; ++i) {
    const auto s = static_cast<std::uint32_t>(i);
    b.quad(lower + s, upper + s, upper + s + 1, lower + s + 1);
  }
}

// Closes an end with a fan round a centre vertex. The rim gets vertices of its own, because those
// of the side carry outward normals and sharing them would shade the edge as if it were round.
// `facing` is 1 for up and -1 for down.
void cap(Builder& b, int segments, float y, float r, float facing) {
  const Vec3 n(0.0f, facing, 0.0f);
  const std::uint32_t centre = b.vertex(Vec3(0.0f, y, 0.0f), n, Vec2(0.5f));
  const std::uint32_t first = ring(b, segments, y, r, 0.0f, [&](const Vec3&) { return n; });
  for (int i = 0; i < segments; ++i)
    b.triangle(centre, first + static_cast<std::uint32_t>(i), first + static_cast<std::uint32_t>(i) + 1);
}

}  // namespace

std::shared_ptr<Mesh> makeBox(const Vec3& size, std::string name) {
  Builder b;
  const Vec3 h = size * 0.5f;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      // Every face has four vertices of its own, 24 in all, so that its normal stays flat up to
      // the edges. For size (2, 4, 6), axis 1 and sign -1 the face centre is (0, -2, 0), with half
      // edges of 3 along Z and 1 along X. Opposite faces list their corners in the same order;
      // triangle() turns the one that needs it.
      const Vec3 n = axes[axis] * sign;
      const Vec3 u = axes[(axis + 1) % 3];
      const Vec3 v = axes[(axis + 2) % 3];
      const Vec3 c = n * h;
      const Vec3 du = u * h, dv = v * h;
      const std::uint32_t p0 = b.vertex(c - du - dv, n, {0, 0});
      const std::uint32_t p1 = b.vertex(c + du - dv, n, {1, 0});
      const std::uint32_t p2 = b.vertex(c + du + dv, n, {1, 1});
      const std::uint32_t p3 = b.vertex(c - du + dv, n, {0, 1});
      b.quad(p0, p1, p2, p3);
    }
  }
  return b.build(std::move(name));
}

std::shared_ptr<Mesh> makePlane(const Vec2& size, std::string name) {
  Builder b;
  const Vec3 n(0, 1, 0);
  // The second component of `size` is the depth along Z.
  const float x = size.x * 0.5f, z = size.y * 0.5f;
  const std::uint32_t p0 = b.vertex({-x, 0, -z}, n, {0, 0});
  const std::uint32_t p1 = b.vertex({x, 0, -z}, n, {1, 0});
  const std::uint32_t p2 = b.vertex({x, 0, z}, n, {1, 1});
  const std::uint32_t p3 = b.vertex({-x, 0, z}, n, {0, 1});
  b.quad(p0, p1, p2, p3);
  return b.build(std::move(name));
}

std::shared_ptr<Mesh> makeSphere(float radius, int segments, int rings, std::string name) {
  Builder b;
  std::uint32_t previous = 0;
  for (int j = 0; j <= rings; ++j) {
    // phi climbs from the bottom pole at 0 to the top pole at pi. With 10 rings, j = 5 lies on the
    // equator, where y is 0 and r is 1. `rings` counts the bands between circles, so one circle
    // more is built, and it must be at least 1.
    const float phi = std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(rings);
    const float y = -std::cos(phi), r = std::sin(phi);
    const std::uint32_t current =
        ring(b, segments, y * radius, r * radius, static_cast<float>(j) / static_cast<float>(rings),
             [&](const Vec3& dir) { return glm::normalize(Vec3(dir.x * r, y, dir.z * r)); });
    if (j > 0) joinRings(b, previous, current, segments);
    previous = current;
  }
  return b.build(std::move(name));
}

std::shared_ptr<Mesh> makeCapsule(float radius, float height, int segments, std::string name) {
  Builder b;
  // Half the length of the straight part: radius 0.5 and height 2 give 0.5. A height below twice
  // the radius gives 0, and the result is a sphere of the full radius, taller than asked for.
  const float half = std::max(0.0f, height * 0.5f - radius);
  // 14 segments give 3 bands per hemisphere, so 8 circles altogether.
  const int capRings = std::max(2, segments / 4);
  std::uint32_t previous = 0;
  bool first = true;
  // Bottom hemisphere, then the top one; the rings at the equators join into the straight part.
  for (int hemi = 0; hemi < 2; ++hemi) {
    for (int j = 0; j <= capRings; ++j) {
      const float phi =
          0.5f * std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(capRings) +
          (hemi ? 0.5f * std::numbers::pi_v<float> : 0.0f);
      const float y = -std::cos(phi), r = std::sin(phi);
      const float centre = hemi ? half : -half;
      const std::uint32_t current =
          ring(b, segments, centre + y * radius, r * radius, 0.0f,
               [&](const Vec3& dir) { return glm::normalize(Vec3(dir.x * r, y, dir.z * r)); });
      // The flag is not reset between the hemispheres, so the first circle of the top one joins
      // the last circle of the bottom one. Both have the full radius, one at -half and one at
      // +half, and the band between them is the tube.
      if (!first) joinRings(b, previous, current, segments);
      previous = current;
      first = false;
    }
  }
  return b.build(std::move(name));
}

std::shared_ptr<Mesh> makeCylinder(float radius, float height, int segments, std::string name) {
  Builder b;
  const float h = height * 0.5f;
  // Side normals are purely horizontal; the caps bring their own vertices with vertical normals,
  // which keeps the rims sharp.
  const auto side = [](const Vec3& dir) { return dir; };
  const std::uint32_t lower = ring(b, segments, -h, radius, 0.0f, side);
  const std::uint32_t upper = ring(b, segments, h, radius, 1.0f, side);
  joinRings(b, lower, upper, segments);
  cap(b, segments, h, radius, 1.0f);
  cap(b, segments, -h, radius, -1.0f);
  return b.build(std::move(name));
}

std::shared_ptr<Mesh> makeCone(float radius, float height, int segments, std::string name) {
  Builder b;
  // The slanted side's normal leans up by the cone's half-angle.
  const float slope = radius / std::max(height, 1e-6f);
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTau * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(segments);
    const float am = 0.5f * (a0 + a1);
    // (sin, slope, cos) is perpendicular to the slanted edge: going inwards by radius and up by
    // height gives -radius + height * slope = 0. Radius 0.5 and height 1 give a slope of 0.5.
    const auto normalAt = [&](float a) { return glm::normalize(Vec3(std::sin(a), slope, std::cos(a))); };
    const std::uint32_t p0 = b.vertex({std::sin(a0) * radius, 0, std::cos(a0) * radius}, normalAt(a0));
    const std::uint32_t p1 = b.vertex({std::sin(a1) * radius, 0, std::cos(a1) * radius}, normalAt(a1));
    // The tip has no single normal, so each segment gets its own apex vertex with the normal of
    // its middle angle.
    const std::uint32_t apex = b.vertex({0, height, 0}, normalAt(am));
    b.triangle(p0, p1, apex);
  }
  cap(b, segments, 0.0f, radius, -1.0f);
  return b.build(std::move(name));
}

void registerPrimitiveMeshes(AssetRegistry& assets) {
  // An asset already registered under the name is kept and the new mesh is dropped, so a game can
  // supply its own "Box" by adding it beforehand.
  auto add = [&](std::shared_ptr<Mesh> mesh) {
    if (!assets.find(mesh->name())) assets.add(std::move(mesh));
  };
  add(makeBox());
  add(makePlane());
  add(makeSphere());
  add(makeCapsule());
  add(makeCylinder());
  add(makeCone());
}

}  // namespace engine
