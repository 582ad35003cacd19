// Box and triangle geometry for the navigation build, as one triangle soup Recast can rasterize.
#include "engine/nav/NavGeometry.h"

#include <array>
#include <cstring>

namespace engine {

// Collects boxes and triangles in world space, flattens them into the arrays the mesh build reads,
// and computes a key from the same data. Boxes stay boxes until triangulate() splits each into 12
// triangles, while loose triangles are copied out of the caller's arrays at once. Both
// triangulate() and hash() walk the boxes first and then the triangles, in the order they were
// added.
void NavGeometry::addBox(const Vec3& center, const Vec3& halfExtents, float yawDegrees, bool walkable) {
  NavBox box;
  box.center = center;
  box.halfExtents = halfExtents;
  box.rotation = glm::angleAxis(yawDegrees * kDegToRad, Vec3(0.0f, 1.0f, 0.0f));
  box.walkable = walkable;
  boxes.push_back(box);
}

int NavGeometry::addTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                              bool walkable) {
  int skipped = 0;
  const auto count = static_cast<int>(vertices.size());
  for (std::size_t i = 0; i < indices.size(); i += 3) {
    // With 7 indices, the pass at i = 6 finds 8 >= 7 and counts the lone index as one skipped
    // triple.
    if (i + 2 >= indices.size()) {
      ++skipped;
      break;
    }
    const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // Checked before the casts to size_t, which would turn a negative index into a huge one.
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
      ++skipped;
      continue;
    }
    triangles.push_back({vertices[static_cast<std::size_t>(a)], vertices[static_cast<std::size_t>(b)],
                         vertices[static_cast<std::size_t>(c)], walkable});
  }
  return skipped;
}

namespace {
// Corner i of a box has the signs of bits 0 (x), 1 (y) and 2 (z).
constexpr std::array<std::array<int, 4>, 6> kFaces = {{
    {0, 2, 6, 4},  // -x
    {1, 5, 7, 3},  // +x
    {0, 4, 5, 1},  // -y
    {2, 3, 7, 6},  // +y
    {0, 1, 3, 2},  // -z
    {4, 6, 7, 5},  // +z
}};
// Same order as kFaces, since one index reads both tables.
constexpr std::array<Vec3, 6> kFaceNormals = {
    {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};

void pushVertex(std::vector<float>& out, const Vec3& v) {
  out.push_back(v.x);
  out.push_back(v.y);
  out.push_back(v.z);
}

// Adds three vertices of its own for each triangle and shares none. With 18 floats already stored,
// base is 6 and the new indices are 6, 7 and 8.
void pushTriangle(std::vector<float>& vertices, std::vector<int>& indices, const Vec3& a, const Vec3& b,
                  const Vec3& c) {
  const int base = static_cast<int>(vertices.size() / 3);
  pushVertex(vertices, a);
  pushVertex(vertices, b);
  pushVertex(vertices, c);
  indices.push_back(base);
  indices.push_back(base + 1);
  indices.push_back(base + 2);
}
}  // namespace

void NavGeometry::triangulate(std::vector<float>& vertices, std::vector<int>& indices,
                              std::vector<bool>& walkable) const {
  vertices.clear();
  indices.clear();
  walkable.clear();
  for (const NavBox& box : boxes) {
    std::array<Vec3, 8> corner;
    for (int i = 0; i < 8; ++i) {
      // Corner 5 is binary 101, so its signs are +x, -y, +z.
      const Vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
      corner[static_cast<std::size_t>(i)] = box.center + box.rotation * (box.halfExtents * sign);
    }
    for (std::size_t f = 0; f < kFaces.size(); ++f) {
      const auto& q = kFaces[f];
      Vec3 a = corner[static_cast<std::size_t>(q[0])], b = corner[static_cast<std::size_t>(q[1])];
      Vec3 c = corner[static_cast<std::size_t>(q[2])], d = corner[static_cast<std::size_t>(q[3])];
      // Recast reads the slope from the winding; make every face point outwards, whatever the
      // sign of the extents.
      const Vec3 outward = box.rotation * kFaceNormals[f];
      // Swapping b and d turns the loop a, b, c, d into a, d, c, b, which reverses both triangles
      // cut from it below.
      if (glm::dot(glm::cross(b - a, c - a), outward) < 0.0f) std::swap(b, d);
      pushTriangle(vertices, indices, a, b, c);
      pushTriangle(vertices, indices, a, c, d);
      // One flag for each of the two triangles, which keeps walkable[i] in step with indices 3i to
      // 3i + 2.
      walkable.push_back(box.walkable);
      walkable.push_back(box.walkable);
    }
  }
  // These keep the winding they were given, so the caller decides which side faces up.
  for (const Triangle& t : triangles) {
    pushTriangle(vertices, indices, t.a, t.b, t.c);
    walkable.push_back(t.walkable);
  }
}

namespace {
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= c[i];
      h *= 1099511628211ull;
    }
  }
  void f(float v) {
    if (v == 0.0f) v = 0.0f;  // -0 and 0 build the same mesh
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bytes(&bits, sizeof bits);
  }
  void v3(const Vec3& v) {
    f(v.x);
    f(v.y);
    f(v.z);
  }
};
}  // namespace

// Feeds the fields one at a time, because hashing whole structs would take in padding bytes with
// no defined value.
std::uint64_t NavGeometry::hash() const {
  Fnv fnv;
  for (const NavBox& b : boxes) {
    fnv.v3(b.center);
    fnv.v3(b.halfExtents);
    fnv.f(b.rotation.x);
    fnv.f(b.rotation.y);
    fnv.f(b.rotation.z);
    fnv.f(b.rotation.w);
    const unsigned char w = b.walkable ? 1 : 0;
    fnv.bytes(&w, 1);
  }
  // Marks where the boxes end, so the bytes of the two lists do not run together.
  const unsigned char separator = 0xff;
  fnv.bytes(&separator, 1);
  for (const Triangle& t : triangles) {
    fnv.v3(t.a);
    fnv.v3(t.b);
    fnv.v3(t.c);
    const unsigned char w = t.walkable ? 1 : 0;
    fnv.bytes(&w, 1);
  }
  return fnv.h;
}

}  // namespace engine
