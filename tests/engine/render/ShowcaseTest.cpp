// A small level seen through the game's camera: floor, walls, a player and an enemy with its
// view cone. The picture is written next to the test binary for a person to look at; the test
// checks the pixels that carry meaning (sides, the cone over the floor, figures' colours).
#include <cmath>
#include <filesystem>

#include "GlFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Figure.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

namespace engine::test {
namespace {

const Color kFloor{0.93f, 0.9f, 0.84f, 1.0f};
const Color kWall{0.36f, 0.42f, 0.55f, 1.0f};
const Color kCone{1.0f, 0.86f, 0.2f, 0.5f};

class ShowcaseTest : public GlTest {
 protected:
  SceneObject& box(const std::string& name, Vec3 position, Vec3 size, Color color) {
    auto& o = engine_.createObject(name);
    o.transform().setPosition(position);
    o.transform().setLocalScale(size);
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = makeBox();
    r.color = color;
    return o;
  }
  // A fan like an enemy's view mesh: apex at the origin, rim at `radius`, opening `angle`.
  static std::shared_ptr<Mesh> viewCone(float radius, float angle, int rays) {
    auto mesh = std::make_shared<Mesh>("View Mesh");
    std::vector<Vec3> v{Vec3(0.0f)};
    std::vector<int> tris;
    for (int i = 0; i < rays; ++i) {
      const float a = -angle / 2 + angle * static_cast<float>(i) / static_cast<float>(rays - 1);
      v.push_back(yawDirection(a) * radius);
      if (i > 0) tris.insert(tris.end(), {0, i, i + 1});
    }
    mesh->setVertices(v);
    mesh->setTriangles(tris);
    mesh->recalculateNormals();
    return mesh;
  }
  Vec2 screenSize() const {
    return {static_cast<float>(renderer_->width()), static_cast<float>(renderer_->height())};
  }
  Color at(Camera& cam, Vec3 world) {
    const Vec3 p = cam.worldToScreen(world, screenSize());
    return renderer_->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
};

TEST_F(ShowcaseTest, LevelThroughTheGameCameraShowsSidesConeAndFigures) {
  SIGHTLINE_REQUIRE_GL(540, 1170);
  auto& camObject = engine_.createObject("Main Camera");
  camObject.transform().setPosition({0, 8, -5.5f});
  camObject.transform().lookAt({0, 0, 0});
  auto& cam = camObject.addComponent<Camera>();
  auto& sun = engine_.createObject("Sun");
  sun.transform().setEulerAngles({50, -30, 0});
  sun.addComponent<Light>();

  auto& floor = engine_.createObject("Floor");
  floor.transform().setLocalScale({12, 1, 20});
  auto& fr = floor.addComponent<MeshRenderer>();
  fr.mesh = makePlane();
  fr.color = kFloor;
  box("Wall Left", {-5.5f, 1, 2}, {1, 2, 14}, kWall);
  box("Wall Right", {5.5f, 1, 2}, {1, 2, 14}, kWall);
  box("Crate", {2.5f, 0.5f, 3}, {1.2f, 1, 1.2f}, {0.95f, 0.55f, 0.25f, 1});
  box("Marker +X", {1.5f, 0.05f, -1}, {0.8f, 0.1f, 0.8f}, {0.2f, 0.8f, 0.3f, 1});

  auto& player = engine_.createObject("Player");
  player.transform().setPosition({-1.5f, 0, -1});
  auto& pf = player.addComponent<Figure>();
  pf.pose = FigurePose::Walk;

  auto& enemy = engine_.createObject("Enemy");
  enemy.transform().setPosition({1, 0, 4});
  enemy.transform().setEulerAngles({0, 200, 0});
  auto& ef = enemy.addComponent<Figure>();
  ef.bodyColor = {0.9f, 0.2f, 0.2f, 1};
  ef.legColor = {0.25f, 0.1f, 0.1f, 1};
  auto& cone = engine_.createObject("View", &enemy);
  auto& cr = cone.addComponent<MeshRenderer>();
  cr.mesh = viewCone(4.0f, 80.0f, 24);
  cr.color = kCone;
  cr.unlit = true;
  cr.doubleSided = true;

  for (int i = 0; i < 20; ++i) engine_.step(kFrame);
  renderer_->saveScreenshot(std::filesystem::path(SIGHTLINE_BINARY_DIR) / "render_showcase.png");

  // +X is on the right of the screen.
  const Vec3 marker = cam.worldToScreen({1.5f, 0.05f, -1}, screenSize());
  EXPECT_GT(marker.x, screenSize().x / 2);
  const Color m = at(cam, {1.5f, 0.1f, -1});
  EXPECT_GT(m.g, m.r + 0.2f);
  // The cone tints the floor yellow two units in front of the enemy: more red and green than blue.
  const Vec3 ahead = enemy.transform().position() + enemy.transform().forward() * 2.0f + Vec3(0, 0.01f, 0);
  const Color c = at(cam, ahead);
  EXPECT_GT(c.r, c.b + 0.25f);
  EXPECT_GT(c.g, c.b + 0.2f);
  // Plain floor is the floor's lit colour, not tinted.
  const Color f = at(cam, {-2.5f, 0, 3});
  EXPECT_NEAR(f.r - f.b, kFloor.r - kFloor.b, 0.1f);
  // The enemy's body is red, the player's blue.
  const Color e = at(cam, enemy.transform().position() + Vec3(0, 1.15f, 0));
  EXPECT_GT(e.r, e.b + 0.3f);
  const Color p = at(cam, player.transform().position() + Vec3(0, 1.15f, 0));
  EXPECT_GT(p.b, p.r + 0.3f);
}

}  // namespace
}  // namespace engine::test
