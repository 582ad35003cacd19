// A triangle mesh: positions, normals, texture coordinates and indices. Meshes built at run time
// (the enemies' view cones) are rewritten every frame; their buffers keep their capacity, so
// steady rebuilds do not allocate, here or on the GPU.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

// Axis-aligned box: centre and full size.
struct Bounds {
  Vec3 center{0.0f};
  Vec3 size{0.0f};
  Vec3 min() const { return center - size * 0.5f; }
  Vec3 max() const { return center + size * 0.5f; }
};

// Front faces wind clockwise as seen by the viewer, and `recalculateNormals` makes normals point
// out of the front face (for a triangle a, b, c: cross(b - a, c - a)).
class Mesh : public Asset {
 public:
  explicit Mesh(std::string name = "Mesh");

  // Drops every vertex and index; the storage is kept for the next rebuild.
  void clear();
  void setVertices(std::span<const Vec3> vertices);
  void setNormals(std::span<const Vec3> normals);
  void setUVs(std::span<const Vec2> uvs);
  // Three indices a triangle. Returns false (and changes nothing) when the count is not a
  // multiple of three or an index is negative or past the vertices.
  bool setTriangles(std::span<const int> indices);
  bool setTriangles(std::span<const std::uint32_t> indices);
  // Smooth normals: each vertex gets the area-weighted mean of its triangles' face normals.
  void recalculateNormals();
  // Bounds of the vertices. Setting vertices recalculates them; a box set by hand stays until
  // the vertices change again.
  void recalculateBounds();
  void setBounds(const Bounds& bounds) { bounds_ = bounds; }

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec2>& uvs() const { return uvs_; }
  const std::vector<std::uint32_t>& triangles() const { return indices_; }
  std::size_t vertexCount() const { return vertices_.size(); }
  std::size_t triangleCount() const { return indices_.size() / 3; }
  const Bounds& bounds() const { return bounds_; }

  // Unique for the life of the process; the renderer keys its GPU buffers by it.
  std::uint64_t id() const { return id_; }
  // Bumped by every change; the renderer uploads when it differs from what it holds.
  std::uint64_t version() const { return version_; }
  // Every index refers to an existing vertex (false while vertices shrank below the indices).
  bool drawable() const { return !indices_.empty() && maxIndex_ < vertices_.size(); }

 private:
  void touch() { ++version_; }
  template <class I>
  bool assignTriangles(std::span<const I> indices);

  std::vector<Vec3> vertices_;
  std::vector<Vec3> normals_;
  std::vector<Vec2> uvs_;
  std::vector<std::uint32_t> indices_;
  std::vector<Vec3> scratch_;  // face-normal accumulation, kept between rebuilds
  Bounds bounds_;
  std::size_t maxIndex_ = 0;
  std::uint64_t id_;
  std::uint64_t version_ = 1;
};

}  // namespace engine
