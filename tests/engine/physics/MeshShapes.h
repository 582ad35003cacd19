// Triangle meshes for the physics tests.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/physics/TriangleMesh.h"

namespace engine::test {

// A closed cube of half size `h` around the origin; front faces outside, or inside when `inward`.
inline std::shared_ptr<TriangleMesh> cubeMesh(float h, bool inward = false) {
  std::vector<Vec3> v;
  for (int i = 0; i < 8; ++i) v.emplace_back(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
  const std::uint32_t quads[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  std::vector<std::uint32_t> idx;
  for (const auto& q : quads) {
    for (const auto& t :
         {std::array<std::uint32_t, 3>{q[0], q[1], q[2]}, std::array<std::uint32_t, 3>{q[0], q[2], q[3]}}) {
      const Vec3 n = glm::cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]);
      const Vec3 centre = (v[t[0]] + v[t[1]] + v[t[2]]) / 3.0f;
      const bool outward = glm::dot(n, centre) > 0.0f;
      if (outward != inward) {
        idx.insert(idx.end(), {t[0], t[1], t[2]});
      } else {
        idx.insert(idx.end(), {t[0], t[2], t[1]});
      }
    }
  }
  return std::make_shared<TriangleMesh>(inward ? "inward cube" : "cube", std::move(v), std::move(idx));
}

// One triangle in the plane x = 0 whose front face looks along -X.
inline std::shared_ptr<TriangleMesh> wallTriangle() {
  std::vector<Vec3> v{{0, -2, -2}, {0, 2, -2}, {0, 0, 3}};
  std::vector<std::uint32_t> idx{0, 1, 2};
  if (glm::dot(glm::cross(v[1] - v[0], v[2] - v[0]), Vec3(-1, 0, 0)) < 0.0f) std::swap(idx[1], idx[2]);
  return std::make_shared<TriangleMesh>("wall triangle", std::move(v), std::move(idx));
}

}  // namespace engine::test
