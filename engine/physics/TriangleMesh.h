// A triangle list shared by mesh colliders: vertices and three indices per triangle, checked once
// when the mesh is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

class TriangleMesh : public Asset {
 public:
  // Throws std::invalid_argument, naming the mesh and the bad entry, when the index count is not
  // a multiple of three, an index is out of range, or a vertex is not finite.
  TriangleMesh(std::string name, std::vector<Vec3> vertices, std::vector<std::uint32_t> indices);

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  std::size_t triangleCount() const { return indices_.size() / 3; }
  bool empty() const { return indices_.empty(); }

 private:
  std::vector<Vec3> vertices_;
  std::vector<std::uint32_t> indices_;
};

}  // namespace engine
