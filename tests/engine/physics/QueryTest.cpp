// Rays and sphere overlaps: exact surfaces per shape, layer masks, triggers, order of results,
// and queries that see code's changes at once.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MeshShapes.h"
#include "PhysicsFixture.h"

namespace engine::test {
namespace {

using Queries = PhysicsTest;

// --- each shape -----------------------------------------------------------------------------

struct ShapeCase {
  // Printed when a case fails and, with its spaces replaced, used as the suffix of the test's
  // name, so it must differ from the other names in the list.
  const char* name;
  // Puts the shape on `o`, which stands at (5, 0, 0).
  std::function<Collider&(SceneObject& o)> make;
  // A ray along +X from the origin meets the surface here.
  float entry;
  // Encloses a volume (a triangle mesh is only its surface).
  bool solid = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
// Without it, a struct holding a std::function would be shown as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

// Each entry distance is 5 minus the shape's reach towards -X. A box of size 2 reaches 1 from its
// centre, so a ray from the origin meets it at 4. Change a size here and the entry must change
// with it.
std::vector<ShapeCase> shapeCases() {
  return {
      {"box",
       [](SceneObject& o) -> Collider& {
         auto& c = o.addComponent<BoxCollider>();
         c.setSize({2, 2, 2});
         return c;
       },
       4.0f},
      {"box with centre",
       [](SceneObject& o) -> Collider& {
         auto& c = o.addComponent<BoxCollider>();
         c.setSize({2, 2, 2});
         // The offset moves the box's middle to x = 4, so its near face is at 3. This is the one
         // case that is not symmetric about its object.
         c.setCenter({-1, 0, 0});
         return c;
       },
       3.0f},
      {"sphere",
       [](SceneObject& o) -> Collider& {
         auto& c = o.addComponent<SphereCollider>();
         c.setRadius(1.0f);
         return c;
       },
       4.0f},
      {"upright capsule",
       [](SceneObject& o) -> Collider& {
         auto& c = o.addComponent<CapsuleCollider>();
         c.setRadius(1.0f);
         // The ray runs through the middle of the capsule and meets the straight side, so the
         // radius decides the entry (5 - 1) and the height has no part in it.
         c.setHeight(4.0f);
         return c;
       },
       4.0f},
      {"capsule along X",
       [](SceneObject& o) -> Collider& {
         auto& c = o.addComponent<CapsuleCollider>();
         c.setRadius(0.5f);
         // Height is the full length with both caps included. Lying along X, the capsule reaches
         // 1.5 from its centre, and the ray meets the tip of a cap at 3.5.
         c.setHeight(3.0f);
         c.setDirection(CapsuleCollider::X);
         return c;
       },
       3.5f},
      {"convex mesh",
       [](SceneObject& o) -> Collider& {
         auto& c = o.addComponent<MeshCollider>();
         c.setMesh(cubeMesh(1.0f));
         c.setConvex(true);
         return c;
       },
       4.0f},
      {"triangle mesh",
       [](SceneObject& o) -> Collider& {
         auto& c = o.addComponent<MeshCollider>();
         c.setMesh(cubeMesh(1.0f));
         // Convex is not set and there is no Rigidbody, so this case stays a surface of triangles.
         // That is why it is marked as not solid below.
         return c;
       },
       4.0f, false},
  };
}

// Runs each test below once per shape. The fixture builds a new engine and world each time, so no
// collider carries over from one case to the next.
class EachShape : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(EachShape, RayHitsTheSurfaceWithItsNormalAndCollider) {
  SceneObject& o = object("Target", {5, 0, 0});
  Collider& c = GetParam().make(o);
  RaycastHit hit;
  // The direction has length 3 on purpose: the distance must come back in world units, 4 for the
  // plain box, and not as a multiple of the direction's length.
  ASSERT_TRUE(world->raycast({0, 0, 0}, {3, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_NEAR(hit.distance, GetParam().entry, 1e-4f);
  EXPECT_NEAR(hit.point.x, GetParam().entry, 1e-4f);
  EXPECT_NEAR(glm::dot(hit.normal, Vec3(-1, 0, 0)), 1.0f, 1e-4f);
  EXPECT_EQ(hit.collider, &c);
  EXPECT_EQ(hit.object, &o);
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}, GetParam().entry - 0.01f, kAllLayers))
      << "a ray that ends short of the surface misses";
}

TEST_P(EachShape, SphereOverlapStartsWhereTheSurfaceIs) {
  SceneObject& o = object("Target", {5, 0, 0});
  Collider& c = GetParam().make(o);
  const Vec3 probe(GetParam().entry - 0.5f, 0, 0);
  EXPECT_TRUE(world->overlapSphere(probe, 0.49f).empty());
  EXPECT_EQ(world->overlapSphere(probe, 0.51f), std::vector<Collider*>{&c});
}

TEST_P(EachShape, RayFollowsTheObjectsRotationAndScale) {
  SceneObject& o = object("Target", {5, 0, 0});
  GetParam().make(o);
  // Turned half a turn about Y and doubled, the shape reaches twice as far towards the origin
  // from the far side: every case's extent towards -X is mirrored to +X and scaled.
  o.transform().setEulerAngles({0, 180, 0});
  o.transform().setLocalScale(Vec3(2.0f));
  // For the box with a centre, entry 3 gives a reach of 2, doubled to 4, so the hit is due at x =
  // 9. Unturned, that box would reach no further than x = 5 on this side, so this case shows that
  // the rotation also carries the centre offset.
  const float towardsOrigin = 5.0f - GetParam().entry;  // extent on the -X side before turning
  RaycastHit hit;
  ASSERT_TRUE(world->raycast({20, 0, 0}, {-1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_NEAR(hit.point.x, 5.0f + 2.0f * towardsOrigin, 1e-3f);
}

TEST_P(EachShape, RayStartingInsideAClosedShapeDoesNotReportIt) {
  SceneObject& o = object("Target", {5, 0, 0});
  GetParam().make(o);
  // Just 0.1 past the surface, so both rays start inside: one has most of the shape ahead of it,
  // the other leaves through the near surface almost at once.
  const Vec3 inside(GetParam().entry + 0.1f, 0, 0);
  EXPECT_FALSE(world->raycast(inside, {1, 0, 0}, 100.0f, kAllLayers));
  EXPECT_FALSE(world->raycast(inside, {-1, 0, 0}, 100.0f, kAllLayers));
  // A radius of zero turns the overlap into a test of a single point.
  EXPECT_EQ(world->overlapSphere(inside, 0.0f).size(), GetParam().solid ? 1u : 0u)
      << "a point inside meets a closed shape, but not a mesh, which is only its surface";
}

// GoogleTest accepts only letters, digits and underscores in these names, so "box with centre"
// becomes "box_with_centre". The cast to unsigned char matters because std::isalnum is undefined
// for negative values.
INSTANTIATE_TEST_SUITE_P(Shapes, EachShape, ::testing::ValuesIn(shapeCases()), [](const auto& param) {
  std::string n = param.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// Radius 0.5 and height 3 leave a straight part from y = -1 to 1, with cap centres at its two ends
// and the tips at -1.5 and 1.5. The three rays meet the tip, the straight side and the curve of a
// cap.
TEST_F(Queries, CapsuleIsHitOnItsCapAndBetweenTheCaps) {
  auto& c = object("Pill", {0, 0, 0}).addComponent<CapsuleCollider>();
  c.setRadius(0.5f);
  c.setHeight(3.0f);
  RaycastHit hit;
  ASSERT_TRUE(world->raycast({0, 10, 0}, {0, -1, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  ASSERT_TRUE(world->raycast({10, 0.9f, 0}, {-1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_NEAR(hit.point.x, 0.5f, 1e-4f);
  // Past the end of the cylinder the cap curves away.
  ASSERT_TRUE(world->raycast({10, 1.25f, 0}, {-1, 0, 0}, 100.0f, kAllLayers, &hit));
  // The ray passes 0.25 above the cap's centre, so the cap's half width there is the square root
  // of 0.5² - 0.25², about 0.433.
  EXPECT_NEAR(hit.point.x, std::sqrt(0.25f - 0.25f * 0.25f), 1e-4f);
}

// The room's walls stand at x = 4 and x = 6 with their front faces turned inwards. A hit at 4
// would mean that back faces are being reported.
TEST_F(Queries, TriangleMeshIsHitOnFrontFacesOnly) {
  auto& inward = object("Room", {5, 0, 0}).addComponent<MeshCollider>();
  inward.setMesh(cubeMesh(1.0f, /*inward=*/true));
  RaycastHit hit;
  ASSERT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_NEAR(hit.distance, 6.0f, 1e-4f) << "the near wall faces away; the far wall faces the ray";
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
  EXPECT_TRUE(world->raycast({5, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers)) << "from inside the walls face in";
}

// Both objects carry the same triangle, ten units apart in Z so that no ray can meet the wrong
// one. The body is the only difference between them.
TEST_F(Queries, MeshOnABodyIsItsHullAndMeetsRaysFromBothSides) {
  SceneObject& still = object("Still", {5, 0, 0});
  still.addComponent<MeshCollider>().setMesh(wallTriangle());
  SceneObject& carried = object("Carried", {5, 0, 10});
  carried.addComponent<MeshCollider>().setMesh(wallTriangle());
  // The Rigidbody alone turns the mesh into a hull: setConvex is not called, and the body is added
  // after the mesh was set.
  carried.addComponent<Rigidbody>().setKinematic(true);

  EXPECT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers)) << "front side";
  EXPECT_FALSE(world->raycast({10, 0, 0}, {-1, 0, 0}, 100.0f, kAllLayers)) << "back side of a surface";
  EXPECT_TRUE(world->raycast({10, 0, 10}, {-1, 0, 0}, 100.0f, kAllLayers)) << "a flat hull has two sides";
}

// Covers both ways of having no triangles, no mesh at all and a mesh with empty lists. Setting a
// real mesh afterwards must bring the same collider into queries.
TEST_F(Queries, MeshColliderWithoutTrianglesMeetsNothing) {
  auto& empty = object("Empty", {0, 0, 0}).addComponent<MeshCollider>();
  EXPECT_TRUE(world->overlapSphere({0, 0, 0}, 10.0f).empty());
  empty.setMesh(std::make_shared<TriangleMesh>("none", std::vector<Vec3>{}, std::vector<std::uint32_t>{}));
  EXPECT_FALSE(world->raycast({-5, 0, 0}, {1, 0, 0}));
  empty.setMesh(cubeMesh(1.0f));
  EXPECT_TRUE(world->raycast({-5, 0, 0}, {1, 0, 0}));
}

// --- masks and triggers ---------------------------------------------------------------------

TEST_F(Queries, LayerMaskSelectsWhatQueriesSee) {
  // The wall stands in front of the hidden box, so a ray that reports "Hidden" proves that the
  // mask let it pass the wall.
  box("Wall", {5, 0, 0}, Vec3(1.0f), 8);
  box("Hidden", {10, 0, 0}, Vec3(1.0f), kIgnoreRaycastLayer);
  RaycastHit hit;
  EXPECT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, layerBit(8), &hit));
  EXPECT_EQ(hit.object->name(), "Wall");
  // Both boxes' layers are taken out of the mask, so nothing on the ray's path is left to hit.
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, ~layerBit(8) & ~layerBit(kIgnoreRaycastLayer)));
  // This mask still holds the ignore-raycast layer. A mask passed explicitly can therefore hit
  // that layer, unlike the default one checked next.
  ASSERT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, ~layerBit(8), &hit));
  EXPECT_EQ(hit.object->name(), "Hidden");
  EXPECT_EQ(world->raycastAll({0, 0, 0}, {1, 0, 0}).size(), 1u)
      << "the default mask skips the ignore-raycast layer";
  // The sphere spans x from 2.5 to 12.5 and touches both boxes, so the empty result comes from the
  // mask and not from the distance.
  EXPECT_EQ(world->overlapSphere({7.5f, 0, 0}, 5.0f, layerBit(0)).size(), 0u);
  EXPECT_EQ(world->overlapSphere({7.5f, 0, 0}, 5.0f).size(), 2u) << "overlaps default to every layer";
}

// No step runs between the change of layer and the queries, so the new layer has to be picked up
// by the query itself.
TEST_F(Queries, LayerChangedByCodeIsSeenByTheNextQuery) {
  BoxCollider& wall = box("Wall", {5, 0, 0});
  EXPECT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, layerBit(0)));
  wall.object().setLayer(9);
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, layerBit(0)));
  EXPECT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, layerBit(9)));
}

TEST_F(Queries, TriggersAreHitByDefaultAndSkippedWhenAsked) {
  box("Zone", {3, 0, 0}).setTrigger(true);
  box("Wall", {6, 0, 0});
  RaycastHit hit;
  ASSERT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_EQ(hit.object->name(), "Zone");
  ASSERT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, &hit, QueryTriggers::Ignore));
  EXPECT_EQ(hit.object->name(), "Wall");
  EXPECT_EQ(world->raycastAll({0, 0, 0}, {1, 0, 0}).size(), 2u);
  EXPECT_EQ(world->raycastAll({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, QueryTriggers::Ignore).size(), 1u);
  // The sphere spans x from 2.5 to 6.5 and so overlaps both boxes. Ignoring triggers leaves the
  // wall.
  EXPECT_EQ(world->overlapSphere({4.5f, 0, 0}, 2.0f).size(), 2u);
  EXPECT_EQ(world->overlapSphere({4.5f, 0, 0}, 2.0f, kAllLayers, QueryTriggers::Ignore).size(), 1u);
}

// --- order of results -----------------------------------------------------------------------

TEST_F(Queries, RaycastAllIsNearestFirstAndTiesGoInJoiningOrder) {
  // The boxes are created out of distance order, with the farthest first, so a list in joining
  // order would fail. The twins share a place and can be told apart only by who joined first.
  box("Far", {9, 0, 0});
  box("Near", {3, 0, 0});
  box("Middle", {6, 0, 0});
  box("NearTwin", {3, 0, 0});
  std::vector<std::string> names;
  for (const RaycastHit& h : world->raycastAll({0, 0, 0}, {1, 0, 0})) names.push_back(h.object->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Near", "NearTwin", "Middle", "Far"}));

  std::array<RaycastHit, 2> two;
  // The buffer holds fewer hits than the ray finds. It must receive the nearest two, although
  // "Far" joined before both of them.
  ASSERT_EQ(world->raycastAllNonAlloc({0, 0, 0}, {1, 0, 0}, two), 2u);
  EXPECT_EQ(two[0].object->name(), "Near");
  EXPECT_EQ(two[1].object->name(), "NearTwin");
  EXPECT_NEAR(two[1].distance, 2.5f, 1e-5f);
  // The far box's near face is at 8.5, beyond the limit of 7; the other three are met at 2.5, 2.5
  // and 5.5.
  EXPECT_EQ(world->raycastAll({0, 0, 0}, {1, 0, 0}, 7.0f).size(), 3u) << "the far box is out of reach";
}

// All three boxes lie within the sphere. Switching C off and on must not send it to the back of
// the list, so code may rely on a stable order.
TEST_F(Queries, OverlapListsCollidersInTheOrderTheyJoinedEvenAfterRejoining) {
  BoxCollider& c = box("C", {1, 0, 0});
  BoxCollider& a = box("A", {-1, 0, 0});
  BoxCollider& b = box("B", {0, 1, 0});
  EXPECT_EQ(world->overlapSphere({0, 0, 0}, 3.0f), (std::vector<Collider*>{&c, &a, &b}));
  c.setEnabled(false);
  c.setEnabled(true);
  EXPECT_EQ(world->overlapSphere({0, 0, 0}, 3.0f), (std::vector<Collider*>{&c, &a, &b}));

  std::array<Collider*, 2> firstTwo{};
  // Three colliders match, but the returned count is the number written to the buffer, so a caller
  // can loop up to it without running past the end.
  EXPECT_EQ(world->overlapSphereNonAlloc({0, 0, 0}, 3.0f, firstTwo), 2u);
  EXPECT_EQ(firstTwo[0], &c);
  EXPECT_EQ(firstTwo[1], &a);
}

// --- queries see code's changes at once -----------------------------------------------------

TEST_F(Queries, StaticAndKinematicCollidersMovedByCodeAreSeenWithoutAStep) {
  BoxCollider& wall = box("Wall", {5, 0, 0});
  BoxCollider& door = box("Door", {5, 0, 3});
  door.object().addComponent<Rigidbody>().setKinematic(true);
  // The step comes before the moves, so the world has already run with the old positions and the
  // queries must notice the change on their own.
  steps(1);
  wall.object().transform().setPosition({8, 0, 0});
  door.object().transform().setPosition({2, 0, 3});
  RaycastHit hit;
  ASSERT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
  ASSERT_TRUE(world->raycast({0, 0, 3}, {1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
  EXPECT_TRUE(world->overlapSphere({5, 0, 0}, 1.0f).empty()) << "nothing is left at the old place";
}

TEST_F(Queries, ColliderOnAChildMovesWithItsParent) {
  SceneObject& parent = object("Parent", {0, 0, 0});
  SceneObject& child = engine.createObject("Child", &parent);
  child.transform().setLocalPosition({5, 0, 0});
  child.addComponent<SphereCollider>();
  // The parent moves after the collider was added, and the child's own local position is never
  // touched again. The child ends at (5, 0, 10), and its default radius of 0.5 gives the distance
  // of 4.5.
  parent.transform().setPosition({0, 0, 10});
  RaycastHit hit;
  ASSERT_TRUE(world->raycast({0, 0, 10}, {1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_EQ(hit.object, &child);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

TEST_F(Queries, ShapeChangedThroughASetterIsSeenByTheNextQuery) {
  BoxCollider& wall = box("Wall", {5, 0, 0});
  // Half of the new width is 2, so the near face moves from 4.5 to 3.
  wall.setSize({4, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
  wall.setTrigger(true);
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, nullptr, QueryTriggers::Ignore));
}

// What a scene loader or a tool does: write the reflected field without the setter.
class NoLoader : public LoadContext {
 public:
  // Keeps a reference, so the engine must outlive this context.
  explicit NoLoader(Engine& e) : engine_(e) {}
  // Throws rather than returning, since there is no object to give back by reference. The size
  // field read below holds plain numbers and does not need this lookup.
  SceneObject& resolveObject(const std::string& id) override { throw FieldError("no object " + id); }
  std::shared_ptr<Asset> resolveAsset(const std::string& name) override {
    return engine_.assets().find(name);
  }
  Engine& engine() override { return engine_; }

 private:
  Engine& engine_;
};

TEST_F(Queries, AFieldWrittenThroughReflectionIsSeenByTheNextQuery) {
  BoxCollider& wall = box("Wall", {5, 0, 0});
  // Queries the wall at its old size first, so the later hit shows that the write is noticed on a
  // collider the world has already used.
  ASSERT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}));
  NoLoader ctx(engine);
  // Writes the array straight into the field by its reflected name, the path on which no setter
  // can tell the world about the new size.
  wall.type().field("size")->read(wall, nlohmann::json::array({4, 1, 1}), ctx);
  RaycastHit hit;
  ASSERT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
}

// Takes one collider through each way of leaving, and checks that it comes back after the two that
// can be undone. The count shows that it has really left the world and is not just skipped by
// rays.
TEST_F(Queries, DisabledInactiveAndDestroyedCollidersLeaveTheWorld) {
  BoxCollider& wall = box("Wall", {5, 0, 0});
  wall.setEnabled(false);
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}));
  wall.setEnabled(true);
  EXPECT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}));
  wall.object().setActive(false);
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(world->colliderCount(), 0u);
  wall.object().setActive(true);
  EXPECT_TRUE(world->raycast({0, 0, 0}, {1, 0, 0}));
  engine.destroy(wall.object());
  // The destroyed object is checked after a step; this test promises nothing about queries made
  // between destroy and that step.
  steps(1);
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(world->colliderCount(), 0u);
}

TEST_F(Queries, CollidersLiveBeforeTheWorldJoinWhenItIsInstalled) {
  // A separate engine is needed because the fixture's constructor has already installed a world in
  // its own, while here the collider has to exist first.
  Engine other;
  other.log().setConsole(false);
  SceneObject& o = other.createObject("Early");
  o.transform().setPosition({5, 0, 0});
  o.addComponent<BoxCollider>();
  PhysicsWorld& late = other.emplaceService<PhysicsWorld>(other);
  EXPECT_EQ(late.colliderCount(), 1u);
  EXPECT_TRUE(late.raycast({0, 0, 0}, {1, 0, 0}));
}

// --- inputs that meet nothing ---------------------------------------------------------------

TEST_F(Queries, DegenerateInputsMeetNothing) {
  // The wall stands in the path of the +X rays from the origin, so their misses are caused by the
  // bad input and not by an empty scene.
  box("Wall", {5, 0, 0});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(world->raycast({0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(world->raycast({nan, 0, 0}, {1, 0, 0}));
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}, -1.0f));
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}, nan));
  EXPECT_TRUE(world->raycast({0, 0, 0}, {1e-6f, 0, 0})) << "any length of direction will do";
  // The centre lies inside the wall, so even a sphere of radius zero would touch it; the negative
  // radius is what makes the result empty.
  EXPECT_TRUE(world->overlapSphere({5, 0, 0}, -1.0f).empty());
  EXPECT_TRUE(world->overlapSphere({nan, 0, 0}, 1.0f).empty());
  EXPECT_FALSE(world->raycast({0, 50, 0}, {1, 0, 0})) << "a ray that passes outside everything";
}

// The fixture installs a world but adds no colliders, so each kind of query runs with nothing to
// search.
TEST_F(Queries, EmptyWorldAnswersEveryQueryWithNothing) {
  EXPECT_FALSE(world->raycast({0, 0, 0}, {1, 0, 0}));
  EXPECT_TRUE(world->raycastAll({0, 0, 0}, {1, 0, 0}).empty());
  EXPECT_TRUE(world->overlapSphere({0, 0, 0}, 100.0f).empty());
}

}  // namespace
}  // namespace engine::test
