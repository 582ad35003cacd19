// Mesh storage and the normal and bounds computations.
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace engine {

namespace {
// Stores mesh arrays on the CPU and derives normals and bounds from them. Every mesh takes a
// distinct id from this atomic counter, and changes to the arrays raise its version. Set vertices
// before triangles, since indices are checked against the current vertex count, and recalculate
// normals after both.
std::atomic<std::uint64_t> nextMeshId{1};
}

Mesh::Mesh(std::string name) : Asset(std::move(name)), id_(nextMeshId.fetch_add(1)) {}

void Mesh::clear() {
  vertices_.clear();
  normals_.clear();
  uvs_.clear();
  indices_.clear();
  maxIndex_ = 0;
  bounds_ = {};
  touch();
}

void Mesh::setVertices(std::span<const Vec3> vertices) {
  vertices_.assign(vertices.begin(), vertices.end());
  recalculateBounds();
  touch();
}

void Mesh::setNormals(std::span<const Vec3> normals) {
  normals_.assign(normals.begin(), normals.end());
  touch();
}

void Mesh::setUVs(std::span<const Vec2> uvs) {
  uvs_.assign(uvs.begin(), uvs.end());
  touch();
}

template <class I>
bool Mesh::assignTriangles(std::span<const I> indices) {
  // All checks run before indices_ is touched, so a rejected list leaves the old triangles whole.
  // An empty list passes and makes the mesh undrawable.
  if (indices.size() % 3 != 0) return false;
  std::size_t maxIndex = 0;
  for (I i : indices) {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) return false;
    }
    const auto u = static_cast<std::size_t>(i);
    if (u >= vertices_.size()) return false;
    maxIndex = std::max(maxIndex, u);
  }
  indices_.resize(indices.size());
  std::transform(indices.begin(), indices.end(), indices_.begin(),
                 [](I i) { return static_cast<std::uint32_t>(i); });
  maxIndex_ = maxIndex;
  touch();
  return true;
}

bool Mesh::setTriangles(std::span<const int> indices) {
  return assignTriangles(indices);
}
bool Mesh::setTriangles(std::span<const std::uint32_t> indices) {
  return assignTriangles(indices);
}

void Mesh::recalculateNormals() {
  scratch_.assign(vertices_.size(), Vec3(0.0f));
  // Vertices may have shrunk since the triangles were set; drawable() keeps stale indices from
  // reading past the array.
  if (drawable()) {
    for (std::size_t t = 0; t + 2 < indices_.size(); t += 3) {
      const std::uint32_t a = indices_[t], b = indices_[t + 1], c = indices_[t + 2];
      // The cross product's length is twice the area, which weights large faces more.
      const Vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      scratch_[a] += n;
      scratch_[b] += n;
      scratch_[c] += n;
    }
  }
  normals_.resize(vertices_.size());
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const float len = glm::length(scratch_[i]);
    // Vertices in no triangle, or whose face normals cancel out, have no direction to normalise
    // and get straight up instead of a division by zero.
    normals_[i] = len > 1e-12f ? scratch_[i] / len : Vec3(0.0f, 1.0f, 0.0f);
  }
  touch();
}

void Mesh::recalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from inverted extremes lets the first vertex set both corners. An x range of -1 to 3
  // ends as centre 1 and size 4.
  Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (const Vec3& v : vertices_) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds_ = {(lo + hi) * 0.5f, hi - lo};
}

}  // namespace engine
