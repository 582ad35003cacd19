// The exact geometry of one collider as queries see it, in the collider's own frame with the
// object's scale applied. Rays and sphere overlaps are answered here, not by the simulation's
// margin-padded shapes, so a hit lies on the surface the collider describes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

class btBvhTriangleMeshShape;

namespace engine::physics {

struct Triangle {
  Vec3 a, b, c;
};

struct QueryShape {
  enum class Kind : std::uint8_t { None, Box, Sphere, Capsule, Hull, Mesh };
  Kind kind = Kind::None;
  Vec3 halfExtents{0.0f};    // box
  float radius = 0.0f;       // sphere, capsule
  float halfSegment = 0.0f;  // capsule: half the distance between the cap centres
  int axis = 1;              // capsule
  // Hull: its surface, and its face planes (normal, offset) when it encloses a volume.
  std::vector<Triangle> triangles;
  std::vector<Vec4> planes;
  bool solid = false;
  // Mesh: the simulation's triangle tree over the same (scaled) triangles; not owned.
  btBvhTriangleMeshShape* mesh = nullptr;

  // A ray with unit direction: the nearest entry within maxDistance. A ray starting inside a
  // closed shape has no entry.
  bool raycast(const Vec3& origin, const Vec3& dir, float maxDistance, float& distance, Vec3& normal) const;
  // Whether a sphere meets the shape; touching counts.
  bool overlapsSphere(const Vec3& center, float radius) const;
};

// Builds the hull of `points` (surface triangles with outward normals and face planes).
void buildHull(const std::vector<Vec3>& points, QueryShape& out);
Vec3 closestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);

}  // namespace engine::physics
