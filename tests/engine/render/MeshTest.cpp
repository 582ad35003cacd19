// Meshes without a GPU: index checks, normals on the front side, bounds, rebuilds that keep
// their storage, and the primitives' shape and winding.
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

namespace engine::test {
namespace {

// Builds small meshes by hand and checks what Mesh derives from them, then checks the ready-made
// primitives and the state a MeshRenderer dumps. Vertices go in first, because setTriangles judges
// its indices against the vertices held at that moment; recalculateNormals then needs both. A
// refused setTriangles must leave the last accepted list in place, so the mesh in this first test
// stays drawable after three bad calls. With three vertices, 3 is the first index past the end.
TEST(MeshTest, TrianglesThatAreNotTriplesOrPointPastTheVerticesAreRefused) {
  Mesh mesh("m");
  const std::vector<Vec3> v{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  mesh.setVertices(v);
  const std::vector<int> good{0, 1, 2};
  ASSERT_TRUE(mesh.setTriangles(good));
  const std::vector<int> pair{0, 1};
  const std::vector<int> past{0, 1, 3};
  const std::vector<int> negative{0, -1, 2};
  EXPECT_FALSE(mesh.setTriangles(pair));
  EXPECT_FALSE(mesh.setTriangles(past));
  EXPECT_FALSE(mesh.setTriangles(negative));
  EXPECT_EQ(mesh.triangles(), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_TRUE(mesh.drawable());
}

// setVertices keeps the old index list, so index 3 is left pointing past three vertices.
// drawable() has to notice that; a new setTriangles with indices 0 to 2 repairs it.
TEST(MeshTest, ShrinkingTheVerticesBelowTheIndicesMakesItUndrawableUntilFixed) {
  Mesh mesh;
  mesh.setVertices(std::vector<Vec3>{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}});
  ASSERT_TRUE(mesh.setTriangles(std::vector<int>{1, 2, 3}));
  mesh.setVertices(std::vector<Vec3>{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
  EXPECT_FALSE(mesh.drawable());
  ASSERT_TRUE(mesh.setTriangles(std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(mesh.drawable());
}

TEST(MeshTest, ClockwiseFromAboveGivesAnUpwardNormal) {
  // Origin, then forward (+Z), then right (+X): clockwise seen from above.
  Mesh mesh;
  mesh.setVertices(std::vector<Vec3>{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
  mesh.setTriangles(std::vector<int>{0, 1, 2});
  // The edges from the first vertex are (0, 0, 1) and (1, 0, 0); their cross product in that order
  // is (0, 1, 0).
  mesh.recalculateNormals();
  for (const Vec3& n : mesh.normals()) EXPECT_TRUE(nearlyEqual(n, {0, 1, 0}));
}

TEST(MeshTest, SharedVerticesAverageTheirFacesAndBoundsFollowTheVertices) {
  // A pyramid without a floor: the apex gets the mean of four slanted faces, straight up; a base
  // corner leans out of the pyramid.
  Mesh mesh;
  mesh.setVertices(std::vector<Vec3>{{0, 1, 0}, {-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}});
  mesh.setTriangles(std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
  mesh.recalculateNormals();
  EXPECT_TRUE(nearlyEqual(mesh.normals()[0], {0, 1, 0}));
  // The corner at (-1, 0, -1) belongs to two faces, with cross products (-2, 2, 0) and (0, 2, -2).
  // Their sum normalises to about (-0.41, 0.82, -0.41), which clears the 0.3 limits.
  EXPECT_LT(mesh.normals()[1].x, -0.3f);
  EXPECT_LT(mesh.normals()[1].z, -0.3f);
  EXPECT_GT(mesh.normals()[1].y, 0.3f);
  EXPECT_TRUE(nearlyEqual(mesh.bounds().center, {0, 0.5f, 0}));
  EXPECT_TRUE(nearlyEqual(mesh.bounds().size, {2, 1, 2}));
}

TEST(MeshTest, RebuildingEveryFrameKeepsTheStorageAndBumpsTheVersion) {
  Mesh mesh;
  std::vector<Vec3> v(40, Vec3(0.0f));
  std::vector<int> t;
  for (int i = 1; i + 1 < 40; ++i) t.insert(t.end(), {0, i, i + 1});
  for (int i = 0; i < 40; ++i) v[static_cast<std::size_t>(i)] = yawDirection(static_cast<float>(i)) * 3.0f;
  // The loop above also wrote vertex 0; it goes back to the origin as the hub the 38 fan triangles
  // share.
  v[0] = Vec3(0.0f);
  mesh.setVertices(v);
  mesh.setTriangles(t);
  mesh.recalculateNormals();
  // Taken after a first full build, so the storage has already grown to size. From here clear()
  // may drop contents but not capacity; with the addresses unchanged, the version is what tells a
  // rebuild from no change.
  const Vec3* storage = mesh.vertices().data();
  const std::uint32_t* indices = mesh.triangles().data();
  const std::uint64_t before = mesh.version();
  for (int frame = 0; frame < 10; ++frame) {
    mesh.clear();
    mesh.setVertices(v);
    mesh.setTriangles(t);
    mesh.recalculateNormals();
  }
  EXPECT_EQ(mesh.vertices().data(), storage);
  EXPECT_EQ(mesh.triangles().data(), indices);
  EXPECT_GT(mesh.version(), before);
  EXPECT_EQ(mesh.triangleCount(), 38u);
}

// One primitive to check: its factory as a plain function pointer, which the captureless lambdas
// below convert to, and the bounds expected of it.
struct PrimitiveCase {
  const char* name;
  std::shared_ptr<Mesh> (*make)();
  Vec3 size;
};

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, HasItsSizeAndEveryFaceTurnsOutwards) {
  const auto mesh = GetParam().make();
  EXPECT_TRUE(mesh->drawable());
  // Low-poly rings may fall a little short of the round outline.
  EXPECT_NEAR(mesh->bounds().size.x, GetParam().size.x, 0.03f);
  EXPECT_NEAR(mesh->bounds().size.y, GetParam().size.y, 1e-4f);
  EXPECT_NEAR(mesh->bounds().size.z, GetParam().size.z, 0.03f);
  // Each face normal (clockwise rule) points away from the shape's centre, so none is culled
  // from outside.
  const auto& v = mesh->vertices();
  const auto& t = mesh->triangles();
  const Vec3 centre = mesh->bounds().center;
  for (std::size_t i = 0; i < t.size(); i += 3) {
    const Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
    const Vec3 n = glm::cross(b - a, c - a);
    // A triangle without area has a cross product near zero, so its direction would mean nothing.
    if (glm::length(n) < 1e-7f) continue;  // pole slivers
    const Vec3 mid = (a + b + c) / 3.0f;
    // For a solid, the vector from the centre to the face must agree with the normal. The plane
    // has no height, so that vector lies in it and the dot product would be 0; adding (0, 1, 0)
    // there turns the check into: the normal points up.
    EXPECT_GT(glm::dot(n, mid - centre + Vec3(0, GetParam().size.y == 0 ? 1.0f : 0.0f, 0)), 0.0f)
        << GetParam().name << " triangle " << i / 3;
  }
}

INSTANTIATE_TEST_SUITE_P(Primitives, PrimitiveTest,
                         ::testing::Values(PrimitiveCase{"Box", [] { return makeBox(); }, {1, 1, 1}},
                                           PrimitiveCase{"Plane", [] { return makePlane(); }, {1, 0, 1}},
                                           PrimitiveCase{"Sphere", [] { return makeSphere(); }, {1, 1, 1}},
                                           PrimitiveCase{"Capsule", [] { return makeCapsule(); }, {1, 2, 1}},
                                           PrimitiveCase{
                                               "Cylinder", [] { return makeCylinder(); }, {1, 2, 1}},
                                           PrimitiveCase{"Cone", [] { return makeCone(); }, {1, 1, 1}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PrimitiveTest, RegisteringKeepsMeshesAlreadyNamedSo) {
  AssetRegistry assets;
  auto own = std::make_shared<Mesh>("Box");
  assets.add(own);
  registerPrimitiveMeshes(assets);
  // The same pointer must come back: registering fills in missing names and leaves a mesh added
  // earlier alone.
  EXPECT_EQ(assets.find<Mesh>("Box"), own);
  for (const char* name : {"Plane", "Sphere", "Capsule", "Cylinder", "Cone"})
    EXPECT_TRUE(assets.find<Mesh>(name)) << name;
}

TEST(MeshTest, ARenderersDumpCountsItsMeshAndListsItOnlyWhenAsked) {
  Engine e;
  e.log().setConsole(false);
  auto& renderer = e.createObject("Cone").addComponent<MeshRenderer>();
  ASSERT_TRUE(renderer.type().dumpState);
  // Without a mesh the counts are null, not 0.
  EXPECT_EQ(renderer.dumpState({}), Json::parse(R"({"vertices": null, "triangles": null})"));
  renderer.mesh = std::make_shared<Mesh>("built");
  const std::vector<Vec3> v{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0.5f, 1}};
  renderer.mesh->setVertices(v);
  const std::vector<int> triangles{0, 1, 2, 2, 1, 3};
  ASSERT_TRUE(renderer.mesh->setTriangles(triangles));
  // The whole object is compared, so this also shows that no array is listed unasked.
  EXPECT_EQ(renderer.dumpState({}), Json::parse(R"({"vertices": 4, "triangles": 2})"));
  DumpOptions arrays;
  arrays.meshArrays = true;
  const Json state = renderer.dumpState(arrays);
  EXPECT_EQ(state["vertices"], 4);
  EXPECT_EQ(state["vertexArray"],
            Json::parse("[[0.0, 0.0, 0.0], [0.0, 0.0, 1.0], [1.0, 0.0, 0.0], [1.0, 0.5, 1.0]]"));
  EXPECT_EQ(state["triangleArray"], Json::parse("[0, 1, 2, 2, 1, 3]"));
}

}  // namespace
}  // namespace engine::test
