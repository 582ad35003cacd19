// The static world a navigation mesh is built from: walkable and blocking boxes and triangles,
// in world space. Plain data, so any module (scene markers, physics colliders) can fill it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// An oriented box. Walkable boxes offer their upward faces (slopes within the build's limit);
// blocking boxes only take room away.
struct NavBox {
  Vec3 center{0.0f};
  Vec3 halfExtents{0.5f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool walkable = true;
};

class NavGeometry {
 public:
  void addBox(const NavBox& box) { boxes.push_back(box); }
  // A box turned about the world up axis by `yawDegrees`.
  void addBox(const Vec3& center, const Vec3& halfExtents, float yawDegrees, bool walkable);
  // Triangles as index triples into `vertices` (world space). Returns how many triples were
  // skipped for an index out of range (a trailing partial triple counts as one).
  int addTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& indices, bool walkable);

  bool empty() const { return boxes.empty() && triangles.empty(); }
  void clear() {
    boxes.clear();
    triangles.clear();
  }

  // Every box and triangle as one triangle soup (x, y, z floats; index triples; one flag per
  // triangle, true for walkable), replacing the vectors' contents.
  void triangulate(std::vector<float>& vertices, std::vector<int>& indices,
                   std::vector<bool>& walkable) const;

  // Identifies the geometry (bit-exact) for the build cache; order matters.
  std::uint64_t hash() const;

  struct Triangle {
    Vec3 a, b, c;
    bool walkable = true;
  };
  std::vector<NavBox> boxes;
  std::vector<Triangle> triangles;
};

}  // namespace engine
