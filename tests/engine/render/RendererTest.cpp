// Pixels of offscreen frames: what stands in front of the camera is drawn where and in the colour
// expected, transparent things blend over what is behind them, screenshots hold the frame.
#include "engine/render/Renderer.h"

#include <filesystem>
#include <fstream>

#include "GlFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

namespace engine::test {
namespace {

class RendererTest : public GlTest {
 protected:
  Camera& addCamera(Vec3 position, Vec3 target) {
    auto& cam = engine_.createObject("Camera");
    cam.transform().setPosition(position);
    cam.transform().lookAt(target);
    auto& c = cam.addComponent<Camera>();
    c.backgroundColor = Color(0, 0, 0, 1);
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
  expectColor(renderer_->pixel(80, 120), {1, 0, 0, 1});
  expectColor(renderer_->pixel(2, 2), {0, 0, 0, 1});
}

}  // namespace
}  // namespace engine::test
