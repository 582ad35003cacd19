// Triangle lists are checked when the mesh is made, with a message naming the mesh and the entry.
#include "engine/physics/TriangleMesh.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// Feeds malformed triangle lists to the TriangleMesh constructor and compares the exact text of
// the std::invalid_argument it raises, one table row per test. A separate test builds a valid mesh
// and an empty one.
struct BadMesh {
  const char* name;
  std::vector<Vec3> vertices;
  std::vector<std::uint32_t> indices;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadMesh's namespace; a
// failing case is then printed by its name.
void PrintTo(const BadMesh& m, std::ostream* os) {
  *os << m.name;
}

class BadMeshes : public ::testing::TestWithParam<BadMesh> {};

TEST_P(BadMeshes, AreRefusedWithWhereAndWhat) {
  const BadMesh& m = GetParam();
  try {
    TriangleMesh mesh("Rock", m.vertices, m.indices);
    // Reached only when the constructor did not throw. An exception of another type passes the
    // catch below and fails the test as well.
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), m.message);
  }
}

const std::vector<Vec3> kTriangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

INSTANTIATE_TEST_SUITE_P(
    Meshes, BadMeshes,
    ::testing::Values(BadMesh{"partial",
                              kTriangle,
                              {0, 1, 2, 0},
                              "mesh 'Rock': 4 indices is not a whole number of triangles"},
                      BadMesh{"index past the end",
                              kTriangle,
                              {0, 1, 3},
                              "mesh 'Rock': index 2 (3) is past the last of 3 vertices"},
                      BadMesh{"vertex not finite",
                              {{0, 0, 0}, {1, 0, 0}, {0, std::nanf(""), 0}},
                              {0, 1, 2},
                              "mesh 'Rock': vertex 2 is not a finite point"}),
    [](const auto& param) {
      // GoogleTest allows only letters, digits and underscores in these names, so "index past the
      // end" becomes "index_past_the_end".
      std::string n = param.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(TriangleMeshes, KeepTheirTriangles) {
  // Six indices make two triangles. The second reuses the first one's vertices in reverse order,
  // which is no error.
  TriangleMesh mesh("Plate", kTriangle, {0, 1, 2, 2, 1, 0});
  EXPECT_EQ(mesh.triangleCount(), 2u);
  EXPECT_FALSE(mesh.empty());
  EXPECT_EQ(mesh.name(), "Plate");
  EXPECT_TRUE(TriangleMesh("Nothing", {}, {}).empty());
}

}  // namespace
}  // namespace engine::test
