// 2D ray casts: the nearest collider with its point, normal and distance; layer masks and
// triggers; turned, scaled and moved objects; rays from inside a shape; colliders that leave.
#include "engine/physics2d/Physics2DWorld.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "tests/engine/core/StubLoadContext.h"

namespace engine {
namespace {

using test::StubLoadContext;

class Physics2DWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { e.log().setConsole(false); }

  BoxCollider2D& box(const char* name, Vec3 position, Vec2 size, int layer = 0) {
    SceneObject& o = e.createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(position);
    auto& c = o.addComponent<BoxCollider2D>();
    c.setSize(size);
    return c;
  }
  CircleCollider2D& circle(const char* name, Vec3 position, float radius) {
    SceneObject& o = e.createObject(name);
    o.transform().setPosition(position);
    auto& c = o.addComponent<CircleCollider2D>();
    c.setRadius(radius);
    return c;
  }
  // The name of what a ray along +X from `from` meets first, or "" for nothing.
  std::string along(Vec2 from, float distance = 100.0f, std::uint32_t mask = kDefaultRaycastLayers2D,
                    QueryTriggers2D triggers = QueryTriggers2D::Collide) {
    RaycastHit2D hit;
    if (!world().raycast(from, {1, 0}, distance, mask, &hit, triggers)) return "";
    return hit.object->name();
  }
  Physics2DWorld& world() { return Physics2DWorld::install(e); }

  Engine e;
};

TEST_F(Physics2DWorldTest, RayReportsTheNearestColliderWithPointNormalAndDistance) {
  box("Far", {8, 0, 0}, {2, 2});
  box("Near", {4, 0, 0}, {2, 2});
  RaycastHit2D hit;
  ASSERT_TRUE(world().raycast({0, 0}, {5, 0}, 10.0f, kDefaultRaycastLayers2D, &hit));
  EXPECT_EQ(hit.object->name(), "Near");
  EXPECT_EQ(hit.collider, hit.object->getComponent<BoxCollider2D>());
  EXPECT_NEAR(hit.point.x, 3.0f, 1e-5f);
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-5f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
  EXPECT_NEAR(hit.distance, 3.0f, 1e-5f);
  EXPECT_NEAR(hit.fraction, 0.3f, 1e-5f);
  // Too short to reach it, and aimed away from it.
  EXPECT_FALSE(world().raycast({0, 0}, {1, 0}, 2.9f));
  EXPECT_FALSE(world().raycast({0, 0}, {-1, 0}, 10.0f));
}

TEST_F(Physics2DWorldTest, CirclesAreHitOnTheirRim) {
  circle("Ball", {0, 5, 0}, 1.5f);
  RaycastHit2D hit;
  ASSERT_TRUE(world().raycast({0, 0}, {0, 1}, 10.0f, kDefaultRaycastLayers2D, &hit));
  EXPECT_NEAR(hit.point.y, 3.5f, 1e-5f);
  EXPECT_NEAR(hit.normal.y, -1.0f, 1e-5f);
}

TEST_F(Physics2DWorldTest, LayerMaskChoosesWhatStopsTheRay) {
  box("OnLayer9", {3, 0, 0}, {1, 1}, 9);
  box("OnLayer10", {6, 0, 0}, {1, 1}, 10);
  box("IgnoresRays", {1, 0, 0}, {1, 1}, 2);
  EXPECT_EQ(along({-1, 0}, 100.0f, 1u << 9), "OnLayer9");
  EXPECT_EQ(along({-1, 0}, 100.0f, 1u << 10), "OnLayer10");
  EXPECT_EQ(along({-1, 0}, 100.0f, 0u), "");
  // The default mask leaves out layer 2 only.
  EXPECT_EQ(along({-1, 0}), "OnLayer9");
  EXPECT_EQ(along({-1, 0}, 100.0f, 0xFFFFFFFFu), "IgnoresRays");
  // A layer changed after the collider went live is the one that counts.
  e.find("OnLayer9")->setLayer(10);
  EXPECT_EQ(along({-1, 0}, 100.0f, 1u << 9), "");
}

TEST_F(Physics2DWorldTest, TriggersAreHitUnlessLeftOut) {
  box("Trigger", {2, 0, 0}, {1, 1}).setTrigger(true);
  box("Wall", {5, 0, 0}, {1, 1});
  EXPECT_EQ(along({0, 0}), "Trigger");
  EXPECT_EQ(along({0, 0}, 100.0f, kDefaultRaycastLayers2D, QueryTriggers2D::Ignore), "Wall");
}

TEST_F(Physics2DWorldTest, ObjectsAreSeenFlatTurnedAboutZAndScaled) {
  // A 4 x 0.5 bar turned 90 degrees stands across the ray; its depth along Z plays no part.
  BoxCollider2D& bar = box("Bar", {5, 0, 30}, {4, 0.5f});
  bar.object().transform().setEulerAngles({0, 0, 90});
  RaycastHit2D hit;
  ASSERT_TRUE(world().raycast({0, 0}, {1, 0}, 10.0f, kDefaultRaycastLayers2D, &hit));
  EXPECT_NEAR(hit.point.x, 4.75f, 1e-4f);
  EXPECT_FALSE(world().raycast({0, 2.5f}, {1, 0}, 10.0f));  // past its turned end
  // Scaled up four times in Y (its local Y lies along world -X now): it is 2 units thick.
  bar.object().transform().setLocalScale({1, 4, 1});
  ASSERT_TRUE(world().raycast({0, 0}, {1, 0}, 10.0f, kDefaultRaycastLayers2D, &hit));
  EXPECT_NEAR(hit.point.x, 4.0f, 1e-4f);
  // The offset sits in the object's local axes and scales with it.
  bar.setOffset({0, 0.25f});
  ASSERT_TRUE(world().raycast({0, 0}, {1, 0}, 10.0f, kDefaultRaycastLayers2D, &hit));
  EXPECT_NEAR(hit.point.x, 3.0f, 1e-4f);
}

TEST_F(Physics2DWorldTest, MovesAndShapeChangesAreSeenByTheNextRay) {
  BoxCollider2D& b = box("Box", {5, 0, 0}, {1, 1});
  EXPECT_EQ(along({0, 0}), "Box");
  b.object().transform().setPosition({5, 3, 0});
  EXPECT_EQ(along({0, 0}), "");
  b.setSize({1, 7});
  EXPECT_EQ(along({0, 0}), "Box");
}

TEST_F(Physics2DWorldTest, AParentsMoveAndAFieldWrittenThroughReflectionAreSeenByTheNextRay) {
  SceneObject& parent = e.createObject("Parent");
  BoxCollider2D& b = box("Child", {5, 0, 0}, {1, 1});
  b.object().setParent(&parent);
  EXPECT_EQ(along({0, 0}), "Child");
  EXPECT_EQ(along({0, 0}), "Child");  // nothing changed: the same answer without a refresh
  parent.transform().setPosition({0, 3, 0});
  EXPECT_EQ(along({0, 0}), "");
  EXPECT_EQ(along({0, 3}), "Child");
  StubLoadContext ctx(e);
  b.type().field("size")->read(b, nlohmann::json::array({1, 7}), ctx);
  EXPECT_EQ(along({0, 0}), "Child");
}

TEST_F(Physics2DWorldTest, AQueryNeverInstallsAWorldAndTheFirstColliderDoes) {
  Engine fresh;
  fresh.log().setConsole(false);
  EXPECT_EQ(Physics2DWorld::find(fresh), nullptr);
  SceneObject& o = fresh.createObject("Box");
  o.addComponent<BoxCollider2D>();
  ASSERT_NE(Physics2DWorld::find(fresh), nullptr);
  EXPECT_EQ(Physics2DWorld::find(fresh)->colliderCount(), 1u);
}

TEST_F(Physics2DWorldTest, ARayStartingInsideAColliderMeetsTheNextOne) {
  box("Around", {0, 0, 0}, {2, 2});
  circle("Ahead", {5, 0, 0}, 1.0f);
  EXPECT_EQ(along({0, 0}), "Ahead");
}

TEST_F(Physics2DWorldTest, DisabledDestroyedAndShapelessCollidersAreNotHit) {
  BoxCollider2D& b = box("Box", {3, 0, 0}, {1, 1});
  b.setEnabled(false);
  EXPECT_EQ(world().colliderCount(), 0u);
  EXPECT_EQ(along({0, 0}), "");
  b.setEnabled(true);
  EXPECT_EQ(along({0, 0}), "Box");
  e.destroy(b.object());
  e.step(1.0 / 60.0);
  EXPECT_EQ(world().colliderCount(), 0u);
  EXPECT_EQ(along({0, 0}), "");
  box("Flat", {3, 0, 0}, {0, 5});
  circle("Dot", {6, 0, 0}, 0.0f);
  EXPECT_EQ(world().colliderCount(), 2u);
  EXPECT_EQ(along({0, 0}), "");
}

TEST_F(Physics2DWorldTest, DegenerateRaysHitNothing) {
  box("Box", {3, 0, 0}, {1, 1});
  EXPECT_FALSE(world().raycast({0, 0}, {0, 0}, 10.0f));
  EXPECT_FALSE(world().raycast({0, 0}, {1, 0}, 0.0f));
  EXPECT_FALSE(world().raycast({0, 0}, {std::nanf(""), 0}, 10.0f));
  // An endless ray is cut to the world's longest, which still reaches the box.
  EXPECT_TRUE(world().raycast({0, 0}, {1, 0}));
}

}  // namespace
}  // namespace engine
