// Pixels of offscreen frames: what stands in front of the camera is drawn where and in the colour
// expected, transparent things blend over what is behind them, screenshots hold the frame.
#include "engine/render/Renderer.h"

#include <filesystem>
#include <fstream>

#include "GlFixture.h"
#include "PngReader.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

namespace engine::test {
namespace {

// Builds small scenes, steps the engine one frame and reads pixels back. Tests on this fixture run
// SIGHTLINE_REQUIRE_GL first, since renderer_ is null until it succeeds, then add a camera and
// objects, and read only after engine_.step has drawn them. The objects are unlit, so a pixel can
// be compared with the object's own colour, and the cameras clear to black, so black means nothing
// was drawn there. The display and camera tests at the end build their own Engine; the camera ones
// need no GL context.
class RendererTest : public GlTest {
 protected:
  Camera& addCamera(Vec3 position, Vec3 target) {
    auto& cam = engine_.createObject("Camera");
    // Position first: lookAt turns the object from where it stands.
    cam.transform().setPosition(position);
    cam.transform().lookAt(target);
    auto& c = cam.addComponent<Camera>();
    c.clearColor = Color(0, 0, 0, 1);
    return c;
  }
  MeshRenderer& addBox(const std::string& name, Vec3 position, Color color, Vec3 size = Vec3(1.0f)) {
    auto& o = engine_.createObject(name);
    o.transform().setPosition(position);
    o.transform().setLocalScale(size);
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = makeBox();
    r.color = color;
    r.unlit = true;
    return r;
  }
  static void expectColor(const Color& actual, const Color& expected, float tolerance = 0.02f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
  }
};

TEST_F(RendererTest, RedBoxInFrontOfTheCameraIsRedAtTheCentre) {
  SIGHTLINE_REQUIRE_GL();
  addCamera({0, 0, -5}, {0, 0, 0});
  addBox("Box", {0, 0, 0}, {1, 0, 0, 1});
  engine_.step(kFrame);
  // The default frame is 160 x 240, so (80, 120) is its centre.
  expectColor(renderer_->pixel(80, 120), {1, 0, 0, 1});
  expectColor(renderer_->pixel(2, 2), {0, 0, 0, 1});
}

TEST_F(RendererTest, TransparentThingsBlendBackToFrontOverWhatIsBehind) {
  SIGHTLINE_REQUIRE_GL();
  addCamera({0, 0, -5}, {0, 0, 0});
  addBox("Wall", {0, 0, 3}, {1, 1, 1, 1}, {8, 8, 0.1f});
  // Added near first, so only sorting puts the far one underneath.
  addBox("Near", {0, 0, -1}, {0, 0, 1, 0.5f}, {1, 1, 0.1f});
  addBox("Far", {0, 0, 1}, {1, 0, 0, 0.5f}, {1, 1, 0.1f});
  // Blending blue before red would give (0.75, 0.25, 0.5), well outside the tolerance.
  engine_.step(kFrame);
  // white, then red at half, then blue at half: (0.5, 0.25, 0.75) with blue last on top.
  expectColor(renderer_->pixel(80, 120), {0.5f, 0.25f, 0.75f, 1}, 0.03f);
  EXPECT_EQ(renderer_->stats().transparentDraws, 2);
}

TEST_F(RendererTest, OpaqueBoxHidesWhatIsBehindItWhateverTheOrder) {
  SIGHTLINE_REQUIRE_GL();
  addCamera({0, 0, -5}, {0, 0, 0});
  addBox("Near", {0, 0, -1}, {0, 1, 0, 1});
  // Larger and added after the near box, so drawn in this order without a depth test it would
  // paint over the green.
  addBox("Far", {0, 0, 1}, {1, 0, 0, 1}, {3, 3, 1});
  engine_.step(kFrame);
  expectColor(renderer_->pixel(80, 120), {0, 1, 0, 1});
}

TEST_F(RendererTest, DisabledRendererAndInactiveObjectDrawNothing) {
  SIGHTLINE_REQUIRE_GL();
  addCamera({0, 0, -5}, {0, 0, 0});
  MeshRenderer& r = addBox("Box", {0, 0, 0}, {1, 0, 0, 1});
  r.setEnabled(false);
  engine_.step(kFrame);
  expectColor(renderer_->pixel(80, 120), {0, 0, 0, 1});
  // Enabled again before the object is switched off, so the next black pixel can only come from
  // the inactive object. The last step shows that the box does come back.
  r.setEnabled(true);
  r.object().setActive(false);
  engine_.step(kFrame);
  expectColor(renderer_->pixel(80, 120), {0, 0, 0, 1});
  r.object().setActive(true);
  engine_.step(kFrame);
  expectColor(renderer_->pixel(80, 120), {1, 0, 0, 1});
}

TEST_F(RendererTest, MeshRebuiltBetweenFramesIsDrawnAsRebuilt) {
  SIGHTLINE_REQUIRE_GL();
  addCamera({0, 5, 0}, {0, 0, 0});
  auto& o = engine_.createObject("Fan");
  auto& r = o.addComponent<MeshRenderer>();
  r.mesh = std::make_shared<Mesh>("View Mesh");
  r.color = {1, 1, 0, 1};
  r.unlit = true;
  // The strip built later changes its winding from triangle to triangle, so one-sided drawing
  // would lose half of it.
  r.doubleSided = true;
  auto build = [&](float x0, float x1) {
    r.mesh->clear();
    r.mesh->setVertices(std::vector<Vec3>{{x0, 0, -0.5f}, {x0, 0, 0.5f}, {x1, 0, 0.5f}, {x1, 0, -0.5f}});
    r.mesh->setTriangles(std::vector<int>{0, 1, 2, 0, 2, 3});
    r.mesh->recalculateNormals();
  };
  build(-2.0f, -0.5f);
  engine_.step(kFrame);
  // Must match the frame size the macro asks for by default, or the projected points land on other
  // pixels.
  const Vec2 size(160, 240);
  Camera* cam = Camera::current(engine_);
  // The camera looks straight down, so it is asked where the points fall instead of assuming it.
  // It does not move afterwards, so both pixels stay valid for the rebuilt mesh.
  const Vec3 left = cam->worldToScreen({-1.2f, 0, 0}, size);
  const Vec3 right = cam->worldToScreen({1.2f, 0, 0}, size);
  expectColor(renderer_->pixel(int(left.x), int(left.y)), {1, 1, 0, 1});
  expectColor(renderer_->pixel(int(right.x), int(right.y)), {0, 0, 0, 1});
  // Grows past its first buffer size, the way a cone that meets fewer walls gains vertices.
  std::vector<Vec3> many;
  std::vector<int> tris;
  // 41 vertices zigzag from x = 0.5 to 2 and make 39 triangles, where the first build had 4 and 2.
  for (int i = 0; i <= 40; ++i) many.push_back({0.5f + 1.5f * float(i) / 40.0f, 0, (i % 2) ? 0.5f : -0.5f});
  for (int i = 0; i + 2 <= 40; ++i) tris.insert(tris.end(), {i, i + 1, i + 2});
  r.mesh->clear();
  r.mesh->setVertices(many);
  r.mesh->setTriangles(tris);
  engine_.step(kFrame);
  // The colours have swapped: the old quad must be gone from the left as well as the strip present
  // on the right.
  expectColor(renderer_->pixel(int(left.x), int(left.y)), {0, 0, 0, 1});
  expectColor(renderer_->pixel(int(right.x), int(right.y)), {1, 1, 0, 1});
}

TEST_F(RendererTest, ScreenshotHoldsTheFrameTopRowFirst) {
  SIGHTLINE_REQUIRE_GL(64, 96);
  addCamera({0, 0, -5}, {0, 0, 0});
  // Red above the centre, blue below.
  addBox("Top", {0, 2, 0}, {1, 0, 0, 1}, {10, 4, 1});
  addBox("Bottom", {0, -2, 0}, {0, 0, 1, 1}, {10, 4, 1});
  engine_.step(kFrame);
  const auto file = std::filesystem::path(SIGHTLINE_BINARY_DIR) / "render_screenshot_test.png";
  renderer_->saveScreenshot(file);
  const Picture pic = readPng(file.string());
  ASSERT_EQ(pic.width, 64);
  ASSERT_EQ(pic.height, 96);
  std::vector<std::uint8_t> rgba;
  renderer_->readPixels(rgba);
  EXPECT_EQ(pic.rgba, rgba);
  // The byte offset is (row * width + column) * 4, so this is red at row 5, column 32; the + 2
  // below picks blue.
  EXPECT_GT(pic.rgba[static_cast<std::size_t>((5 * 64 + 32) * 4)], 200);       // top row area: red
  EXPECT_GT(pic.rgba[static_cast<std::size_t>((90 * 64 + 32) * 4 + 2)], 200);  // bottom: blue
  EXPECT_EQ(pic.rgba[3], 255);
}

TEST(DisplayTest, HeadlessRendererHasTheDevicesPixelSizeAndDrawsItsNotch) {
  Engine e;
  e.log().setConsole(false);
  // Installed before the renderer, whose size is expected to follow this device.
  Screen::install(e, "notch");
  Renderer* r = nullptr;
  try {
    r = &installRenderer(e, {true, "test", 0});
    pinGlDriver();
  } catch (const RenderError& error) {
    // Both branches of the macro return from the test, so r is set from here on.
    SIGHTLINE_GL_MISSING(error.what());
  }
  EXPECT_EQ(r->width(), 1080);
  EXPECT_EQ(r->height(), 2340);
  // The safe area runs from y = 100 to 2240, leaving 100 rows at either end of 2340; the pixel
  // read at y = 2330 lies outside it.
  EXPECT_EQ(Screen::of(e).safeArea(), (ScreenRect{0, 100, 1080, 2140}));
  // The fixture's installRenderer does this itself; this test uses the free function, so it has to
  // turn drawing on.
  e.setDrawing(true);
  e.step(kFrame);
  const Color notch = r->pixel(540, 2330);
  EXPECT_LT(notch.r + notch.g + notch.b, 0.05f);
  const Color corner = r->pixel(2, 2);
  EXPECT_LT(corner.r + corner.g + corner.b, 0.05f);
  const Color middle = r->pixel(540, 1170);
  EXPECT_GT(middle.r + middle.g + middle.b, 1.0f);  // the clear colour, not the mask
}

TEST(CameraTest, CurrentCameraIsTheEnabledOneWithTheHighestPriority) {
  Engine e;
  e.log().setConsole(false);
  EXPECT_EQ(Camera::current(e), nullptr);
  auto& a = e.createObject("A").addComponent<Camera>();
  auto& b = e.createObject("B").addComponent<Camera>();
  EXPECT_EQ(Camera::current(e), &a);  // a tie: the first enabled
  b.priority = 2;
  EXPECT_EQ(Camera::current(e), &b);
  b.setEnabled(false);
  EXPECT_EQ(Camera::current(e), &a);
  // b is still disabled, so switching off a's object leaves no candidate.
  a.object().setActive(false);
  EXPECT_EQ(Camera::current(e), nullptr);
}

TEST(CameraTest, GameCameraShowsPlusXOnTheRightAndForwardUpTheScreen) {
  Engine e;
  e.log().setConsole(false);
  auto& o = e.createObject("Cam");
  o.transform().setPosition({0, 8, -5.5f});
  o.transform().lookAt({0, 0, 0});
  auto& cam = o.addComponent<Camera>();
  const Vec2 size(1080, 2340);
  const Vec3 centre = cam.worldToScreen({0, 0, 0}, size);
  EXPECT_NEAR(centre.x, 540, 0.5f);
  EXPECT_NEAR(centre.y, 1170, 0.5f);
  EXPECT_GT(cam.worldToScreen({1, 0, 0}, size).x, 560);
  EXPECT_GT(cam.worldToScreen({0, 0, 1}, size).y, 1190);
  // z holds the depth in world units. The target lies on the view axis, so it equals the distance,
  // sqrt(94.25) or about 9.71.
  EXPECT_NEAR(centre.z, std::sqrt(64.0f + 5.5f * 5.5f), 1e-3f);
  // The ray through a pixel passes through the point seen there.
  const Vec3 p = cam.worldToScreen({1.5f, 0.0f, 2.0f}, size);
  const Ray ray = cam.rayThroughPixel({p.x, p.y}, size);
  // Solves origin.y + t * direction.y = 0, the height of the chosen point. The camera looks down
  // on it, so direction.y is negative and t positive.
  const float t = -ray.origin.y / ray.direction.y;
  EXPECT_TRUE(glm::length(ray.origin + ray.direction * t - Vec3(1.5f, 0, 2)) < 1e-3f);
}

}  // namespace
}  // namespace engine::test
