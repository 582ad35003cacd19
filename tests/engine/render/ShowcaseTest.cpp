// A small level seen through the game's camera: floor, walls, a player and an enemy with its
// view cone, and then the same level with its interface on a phone with a notch. The pictures
// are written next to the test binary for a person to look at; the tests check the pixels that
// carry meaning (sides, the cone over the floor, figures' colours, controls clear of the notch).
#include <cmath>
#include <filesystem>

#include "GlFixture.h"
#include "engine/input/Input.h"
#include "engine/input/Joystick.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Figure.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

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
  void buildLevel() {
    auto& camObject = engine_.createObject("Main Camera");
    camObject.transform().setPosition({0, 8, -5.5f});
    camObject.transform().lookAt({0, 0, 0});
    cam = &camObject.addComponent<Camera>();
    auto& sun = engine_.createObject("Sun");
    sun.transform().setEulerAngles({50, -30, 0});
    sun.addComponent<Light>();
    auto& floor = engine_.createObject("Floor");
    floor.transform().setLocalScale({12, 1, 24});
    auto& fr = floor.addComponent<MeshRenderer>();
    fr.mesh = makePlane();
    fr.color = kFloor;
    box("Wall Left", {-3.5f, 1, 2}, {0.6f, 2, 14}, kWall);
    box("Wall Right", {3.5f, 1, 2}, {0.6f, 2, 14}, kWall);
    box("Wall Middle", {-1.5f, 1, 6}, {3.4f, 2, 0.6f}, kWall);
    box("Crate", {2.2f, 0.5f, 3}, {1.0f, 1, 1.0f}, {0.95f, 0.55f, 0.25f, 1});
    box("Marker +X", {1.5f, 0.05f, -1}, {0.8f, 0.1f, 0.8f}, {0.2f, 0.8f, 0.3f, 1});
    player = &engine_.createObject("Player");
    player->transform().setPosition({-1.5f, 0, -1});
    player->addComponent<Figure>().pose = FigurePose::Walk;
    enemy = &engine_.createObject("Enemy");
    enemy->transform().setPosition({1, 0, 4});
    enemy->transform().setEulerAngles({0, 200, 0});
    auto& ef = enemy->addComponent<Figure>();
    ef.bodyColor = {0.9f, 0.2f, 0.2f, 1};
    ef.legColor = {0.25f, 0.1f, 0.1f, 1};
    auto& cone = engine_.createObject("View", enemy);
    auto& cr = cone.addComponent<MeshRenderer>();
    cr.mesh = viewCone(4.0f, 80.0f, 24);
    cr.color = kCone;
    cr.unlit = true;
    cr.doubleSided = true;
  }
  Vec2 screenSize() const {
    return {static_cast<float>(renderer_->width()), static_cast<float>(renderer_->height())};
  }
  Color at(Vec3 world) {
    const Vec3 p = cam->worldToScreen(world, screenSize());
    return renderer_->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  SceneObject& element(const std::string& name, SceneObject& parent, Vec2 anchorMin, Vec2 anchorMax,
                       Vec2 offsetMin, Vec2 offsetMax) {
    auto& o = engine_.createObject(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.offsetMin = offsetMin;
    rt.offsetMax = offsetMax;
    return o;
  }
  Text& label(SceneObject& o, const char* text, int size, Color color = Color(1.0f)) {
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.bold = true;
    t.color = color;
    return t;
  }

  Camera* cam = nullptr;
  SceneObject* player = nullptr;
  SceneObject* enemy = nullptr;
};

TEST_F(ShowcaseTest, LevelThroughTheGameCameraShowsSidesConeAndFigures) {
  SIGHTLINE_REQUIRE_GL(540, 1170);
  buildLevel();
  for (int i = 0; i < 20; ++i) engine_.step(kFrame);
  renderer_->saveScreenshot(std::filesystem::path(SIGHTLINE_BINARY_DIR) / "render_showcase.png");

  // +X is on the right of the screen.
  const Vec3 marker = cam->worldToScreen({1.5f, 0.05f, -1}, screenSize());
  EXPECT_GT(marker.x, screenSize().x / 2);
  const Color m = at({1.5f, 0.1f, -1});
  EXPECT_GT(m.g, m.r + 0.2f);
  // The cone tints the floor yellow two units in front of the enemy: more red and green than blue.
  const Vec3 ahead = enemy->transform().position() + enemy->transform().forward() * 2.0f + Vec3(0, 0.01f, 0);
  const Color c = at(ahead);
  EXPECT_GT(c.r, c.b + 0.25f);
  EXPECT_GT(c.g, c.b + 0.2f);
  // Plain floor is the floor's lit colour, not tinted.
  const Color f = at({-2.5f, 0, 1});
  EXPECT_NEAR(f.r - f.b, kFloor.r - kFloor.b, 0.1f);
  // The enemy's body is red, the player's blue.
  const Color e = at(enemy->transform().position() + Vec3(0, 1.15f, 0));
  EXPECT_GT(e.r, e.b + 0.3f);
  const Color p = at(player->transform().position() + Vec3(0, 1.15f, 0));
  EXPECT_GT(p.b, p.r + 0.3f);
}

TEST_F(ShowcaseTest, InterfaceOnANotchedPhoneKeepsItsControlsClearOfTheNotch) {
  SIGHTLINE_REQUIRE_GL(1080, 2340);
  auto& input = engine_.emplaceService<Input>();
  auto& ui = engine_.emplaceService<UiSystem>();
  Screen::install(engine_, "notch");
  buildLevel();

  auto& canvasObject = engine_.createObject("Canvas");
  canvasObject.addComponent<Canvas>();
  // The safe-area panel as the game's fit leaves it: anchored to the notch profile's safe area.
  auto& hud = element("HUD", canvasObject, {0, 100.0f / 2340}, {1, 2240.0f / 2340}, {0, 0}, {0, 0});
  auto& pause = element("Pause", hud, {1, 1}, {1, 1}, {-190, -190}, {-30, -30});
  auto& pauseImage = pause.addComponent<Image>();
  pauseImage.sprite = "Button";
  pauseImage.color = {1.0f, 0.6f, 0.15f, 1};
  pause.addComponent<Button>();
  element("Icon", pause, {0.22f, 0.3f}, {0.78f, 0.86f}, {0, 0}, {0, 0}).addComponent<Image>().sprite =
      "Pause";
  auto& coins = element("Coins", hud, {0, 1}, {0, 1}, {30, -150}, {330, -40});
  auto& coinBack = coins.addComponent<Image>();
  coinBack.sprite = "Pill";
  coinBack.color = {0, 0, 0, 0.35f};
  element("Coin", coins, {0, 0}, {0, 1}, {10, 10}, {100, -10}).addComponent<Image>().sprite = "Coin";
  label(element("Amount", coins, {0, 0}, {1, 1}, {100, 0}, {-20, 0}), "1250", 54);
  auto& timer = element("Timer", hud, {0.5f, 1}, {0.5f, 1}, {-150, -150}, {150, -40});
  auto& timerText = label(timer, "00:42", 72);
  timerText.color = {1, 1, 1, 1};
  auto& task = element("Task", hud, {0.15f, 0}, {0.85f, 0}, {0, 420}, {0, 470});
  auto& taskBack = task.addComponent<Image>();
  taskBack.sprite = "Pill";
  taskBack.color = {0, 0, 0, 0.4f};
  auto& fill = element("Fill", task, {0, 0}, {1, 1}, {6, 6}, {-6, -6}).addComponent<Image>();
  fill.sprite = "Pill";
  fill.color = {0.25f, 0.85f, 0.45f, 1};
  fill.setFillAmount(0.6f);
  label(element("Objective", hud, {0, 0}, {1, 0}, {40, 480}, {-40, 560}),
        "Search the desk without being seen", 44, {0.12f, 0.14f, 0.2f, 1});
  auto& stickArea = element("Stick", hud, {0, 0}, {1, 0}, {0, 0}, {0, 400});
  auto& stick = stickArea.addComponent<Joystick>();
  stick.radius = 130;

  // A finger on the stick, dragged up and to the right.
  input.queuePointer({540, 350});
  input.queueMouseButton(0, true);
  for (int i = 0; i < 5; ++i) engine_.step(kFrame);
  input.queuePointer({620, 450});
  for (int i = 0; i < 15; ++i) engine_.step(kFrame);
  renderer_->saveScreenshot(std::filesystem::path(SIGHTLINE_BINARY_DIR) / "render_hud_notch.png");

  EXPECT_TRUE(stick.dragging);
  EXPECT_GT(input.getAxis("Horizontal"), 0.3f);
  // Every control lies inside the safe area.
  for (SceneObject* o : {&pause, &coins, &timer}) {
    const auto r = ui.screenRectOf(engine_, *o);
    ASSERT_TRUE(r) << o->name();
    EXPECT_LE(r->max.y, 2240.0f) << o->name();
    EXPECT_GE(r->min.y, 100.0f) << o->name();
  }
  // The timer's digits are white ink on the level; the notch above them is black.
  const auto t = ui.screenRectOf(engine_, timer);
  std::vector<std::uint8_t> rgba;
  renderer_->readPixels(rgba);
  int white = 0;
  for (int y = static_cast<int>(2340 - t->max.y); y < static_cast<int>(2340 - t->min.y); ++y)
    for (int x = static_cast<int>(t->min.x); x < static_cast<int>(t->max.x); ++x) {
      const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 1080 + x) * 4)];
      white += (p[0] > 240 && p[1] > 240 && p[2] > 240) ? 1 : 0;
    }
  EXPECT_GT(white, 1500);
  const Color notch = renderer_->pixel(540, 2320);
  EXPECT_LT(notch.r + notch.g + notch.b, 0.05f);
}

}  // namespace
}  // namespace engine::test
