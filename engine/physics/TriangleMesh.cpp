// Validation of triangle lists, so colliders built from them never read outside the vertex array.
#include "engine/physics/TriangleMesh.h"

#include <cmath>
#include <stdexcept>

namespace engine {

// Takes over both lists, then checks them in place; a throw from here means no mesh with a bad
// entry ever exists. Two empty lists pass every check.
TriangleMesh::TriangleMesh(std::string name, std::vector<Vec3> vertices, std::vector<std::uint32_t> indices)
    : Asset(std::move(name)), vertices_(std::move(vertices)), indices_(std::move(indices)) {
  // The parameter `name` is already moved from and hides the accessor, hence `this->name()`.
  const std::string where = "mesh '" + this->name() + "': ";
  if (indices_.size() % 3 != 0)
    throw std::invalid_argument(where + std::to_string(indices_.size()) +
                                " indices is not a whole number of triangles");
  // Vertices that no index uses are checked too.
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const Vec3& v = vertices_[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      throw std::invalid_argument(where + "vertex " + std::to_string(i) + " is not a finite point");
  }
  // With 4 vertices, index 3 passes and 4 throws; being unsigned, indices need no lower check.
  for (std::size_t i = 0; i < indices_.size(); ++i)
    if (indices_[i] >= vertices_.size())
      throw std::invalid_argument(where + "index " + std::to_string(i) + " (" + std::to_string(indices_[i]) +
                                  ") is past the last of " + std::to_string(vertices_.size()) + " vertices");
}

}  // namespace engine
