// The flat cone: its 52-vertex fan from the start values, the aim and the two angle conversions,
// rays cut by 2D colliders on the mask (hit vertices at Z 0, missed ones at the origin's Z), the
// mesh layout and the trigger volume that only recognises the player.
#include "game/enemy/FieldOfView.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameTypes.h"

namespace game {

// Reaches the cone's private settings, as a scene file would set them.
class FieldOfViewProbe {
 public:
  static float& startingAngle(FieldOfView& f) { return f.startingAngle; }
  static float& fov(FieldOfView& f) { return f.fov; }
  static float& viewDistance(FieldOfView& f) { return f.viewDistance; }
  static std::uint32_t& layerMask(FieldOfView& f) { return f.layerMask; }
};

namespace {

using engine::Vec3;
using P = FieldOfViewProbe;

constexpr double kFrame = 1.0 / 60.0;

class FieldOfViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
    registerGameTypes(e.types());
    cone = &e.createObject("Cone");
    renderer = &cone->addComponent<engine::MeshRenderer>();
    fov = &cone->addComponent<FieldOfView>();
  }
  const engine::Mesh& mesh() const { return *renderer->mesh; }
  Vec3 vertex(int i) const { return mesh().vertices().at(static_cast<std::size_t>(i)); }
  engine::BoxCollider2D& box(const char* name, Vec3 position, engine::Vec2 size, int layer) {
    engine::SceneObject& o = e.createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(position);
    auto& c = o.addComponent<engine::BoxCollider2D>();
    c.setSize(size);
    return c;
  }

  engine::Engine e;
  engine::SceneObject* cone = nullptr;
  engine::MeshRenderer* renderer = nullptr;
  FieldOfView* fov = nullptr;
};

TEST_F(FieldOfViewTest, StartValuesGiveARimFromStraightUpClockwiseToTheRight) {
  P::startingAngle(*fov) = 90.0f;
  P::fov(*fov) = 30.0f;  // the start replaces these two
  P::viewDistance(*fov) = 2.0f;
  e.step(kFrame);
  EXPECT_EQ(P::fov(*fov), 90.0f);
  EXPECT_EQ(P::viewDistance(*fov), 6.0f);
  ASSERT_TRUE(renderer->mesh);
  ASSERT_EQ(mesh().vertexCount(), 52u);
  EXPECT_EQ(vertex(0), Vec3(0.0f));
  EXPECT_NEAR(vertex(1).x, 0.0f, 1e-4f);
  EXPECT_NEAR(vertex(1).y, 6.0f, 1e-4f);
  EXPECT_NEAR(vertex(51).x, 6.0f, 1e-4f);
  EXPECT_NEAR(vertex(51).y, 0.0f, 1e-4f);
  // One rim vertex every 1.8 degrees, all at the full reach.
  for (int i = 1; i <= 51; ++i) {
    const Vec3 v = vertex(i);
    EXPECT_NEAR(glm::length(v), 6.0f, 1e-4f) << i;
    EXPECT_NEAR(std::atan2(v.y, v.x) * engine::kRadToDeg, 90.0f - 1.8f * static_cast<float>(i - 1), 1e-3f)
        << i;
  }
}

TEST_F(FieldOfViewTest, MeshLayoutIsAFanWithZeroTextureCoordinatesAndAFixedBox) {
  e.step(kFrame);
  e.step(kFrame);  // rebuilt in place: the same counts
  ASSERT_EQ(mesh().uvs().size(), 52u);
  for (const auto& uv : mesh().uvs()) EXPECT_EQ(uv, engine::Vec2(0.0f));
  const auto& tris = mesh().triangles();
  ASSERT_EQ(tris.size(), 150u);
  for (std::uint32_t k = 1; k <= 50; ++k) {
    EXPECT_EQ(tris[(k - 1) * 3 + 0], 0u);
    EXPECT_EQ(tris[(k - 1) * 3 + 1], k);
    EXPECT_EQ(tris[(k - 1) * 3 + 2], k + 1);
  }
  EXPECT_EQ(mesh().bounds().center, Vec3(0.0f));
  EXPECT_EQ(mesh().bounds().size, Vec3(1000.0f));
}

TEST_F(FieldOfViewTest, AimingAlongXCentresTheConeOnIt) {
  e.step(kFrame);
  fov->SetAimDirection({1, 0, 0});
  EXPECT_FLOAT_EQ(P::startingAngle(*fov), 45.0f);
  e.step(kFrame);
  EXPECT_NEAR(std::atan2(vertex(1).y, vertex(1).x) * engine::kRadToDeg, 45.0f, 1e-3f);
  EXPECT_NEAR(std::atan2(vertex(51).y, vertex(51).x) * engine::kRadToDeg, -45.0f, 1e-3f);
  // The setters take effect at the next rebuild.
  fov->SetFoV(20.0f);
  fov->SetViewDistance(2.0f);
  fov->SetOrigin({1, 1, 0});
  e.step(kFrame);
  EXPECT_EQ(vertex(0), Vec3(1, 1, 0));
  EXPECT_NEAR(glm::distance(vertex(51), Vec3(1, 1, 0)), 2.0f, 1e-4f);
  const Vec3 last = vertex(51) - Vec3(1, 1, 0);
  EXPECT_NEAR(std::atan2(last.y, last.x) * engine::kRadToDeg, 25.0f, 1e-3f);
}

struct AngleCase {
  Vec3 dir;
  float degrees;
};

class AngleFromVectorTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleFromVectorTest, GivesTheCounterClockwiseAngleFromX) {
  EXPECT_NEAR(FieldOfView::GetAngleFromVectorFloat(GetParam().dir), GetParam().degrees, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Axes, AngleFromVectorTest,
                         ::testing::Values(AngleCase{{0, -1, 0}, 270.0f}, AngleCase{{-1, 0, 0}, 180.0f},
                                           AngleCase{{1, 0, 0}, 0.0f}, AngleCase{{0, 1, 0}, 90.0f},
                                           AngleCase{{0, -7, 3}, 270.0f}, AngleCase{{2, 2, 0}, 45.0f},
                                           AngleCase{{1, -1, 0}, 315.0f}, AngleCase{{0, 0, 0}, 0.0f}));

TEST(FieldOfViewAngles, VectorFromAngleIsTheUnitDirectionInTheXYPlane) {
  const Vec3 up = FieldOfView::GetVectorFromAngle(90.0f);
  EXPECT_NEAR(up.x, 0.0f, 1e-6f);
  EXPECT_NEAR(up.y, 1.0f, 1e-6f);
  EXPECT_EQ(up.z, 0.0f);
  const Vec3 back = FieldOfView::GetVectorFromAngle(-135.0f);
  EXPECT_NEAR(back.x, -std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(back.y, -std::sqrt(0.5f), 1e-6f);
}

TEST_F(FieldOfViewTest, HitVerticesLieOnTheColliderAtZeroZAndMissedOnesAtTheOriginsZ) {
  box("Crate", {3, 0, 5}, {1, 1}, 9);
  e.step(kFrame);
  P::layerMask(*fov) = 1u << 9;
  P::startingAngle(*fov) = 45.0f;
  fov->SetOrigin({0, 0, 2});
  e.log().startCapture();
  e.step(kFrame);
  int hits = 0;
  for (int i = 1; i <= 51; ++i) {
    const Vec3 v = vertex(i);
    // The crate's near face is x = 2.5 between y = -0.5 and 0.5: within about 11.3 degrees.
    const float angle = 45.0f - 1.8f * static_cast<float>(i - 1);
    if (std::abs(angle) < 11.0f) {
      ++hits;
      EXPECT_EQ(v.z, 0.0f) << i;
      EXPECT_NEAR(v.x, 2.5f, 1e-4f) << i;
    } else if (std::abs(angle) > 11.7f) {
      EXPECT_EQ(v.z, 2.0f) << i;
      EXPECT_NEAR(glm::length(engine::Vec2(v)), 6.0f, 1e-4f) << i;
    }
  }
  EXPECT_GE(hits, 11);
  // Every ray that hits writes the name of what it hit.
  EXPECT_TRUE(e.log().contains("Crate"));
}

TEST_F(FieldOfViewTest, ARayLogsWhatItMeetsWhenItComesToMeetItNotEveryFrame) {
  auto& crate = box("Crate", {3, 0, 0}, {1, 1}, 9);
  P::layerMask(*fov) = 1u << 9;
  P::startingAngle(*fov) = 45.0f;
  e.log().startCapture();
  auto crateLines = [&] {
    int n = 0;
    for (const auto& line : e.log().captured()) n += line.text == "Crate" ? 1 : 0;
    return n;
  };
  e.step(kFrame);
  const int first = crateLines();
  EXPECT_GE(first, 11);  // one for each ray that meets it
  for (int i = 0; i < 30; ++i) e.step(kFrame);
  EXPECT_EQ(crateLines(), first) << "a crate that stays in view is not logged again";
  crate.object().transform().setPosition({3, 20, 0});
  e.step(kFrame);
  crate.object().transform().setPosition({3, 0, 0});
  e.step(kFrame);
  EXPECT_EQ(crateLines(), 2 * first) << "back in view after leaving it: logged again";
}

TEST_F(FieldOfViewTest, CollidersOffTheMaskDoNotCutTheRays) {
  box("Crate", {3, 0, 0}, {1, 1}, 9);
  box("Glass", {0, 3, 0}, {4, 1}, 4);
  P::layerMask(*fov) = 1u << 4;
  P::startingAngle(*fov) = 45.0f;
  e.step(kFrame);
  e.step(kFrame);
  for (int i = 1; i <= 51; ++i) EXPECT_NEAR(glm::length(vertex(i)), 6.0f, 1e-4f) << i;
  EXPECT_FALSE(e.log().contains("Crate"));
}

TEST_F(FieldOfViewTest, ItsObjectBecomesAConvexTriggerAndThePlayerTouchingItChangesNothing) {
  e.emplaceService<engine::PhysicsWorld>(e);
  P::startingAngle(*fov) = 90.0f;
  e.step(kFrame);
  const auto* volume = cone->getComponent<engine::MeshCollider>();
  ASSERT_NE(volume, nullptr);
  EXPECT_TRUE(volume->convex());
  EXPECT_TRUE(volume->isTrigger());
  EXPECT_EQ(volume->mesh(), nullptr);
  engine::SceneObject& player = e.createObject("Player");
  player.setTag("Player");
  const std::vector<Vec3> before = mesh().vertices();
  engine::PhysicsWorld::dispatchTriggerEnter(*cone, player);
  e.step(kFrame);
  EXPECT_EQ(mesh().vertices(), before);
  EXPECT_EQ(P::startingAngle(*fov), 90.0f);
  EXPECT_TRUE(player.activeSelf());
}

}  // namespace
}  // namespace game
