// Drawn frames in steady state must not touch the heap: a level with walls, a walking figure, a
// view cone rebuilt every frame, a see-through box and an interface with a changing label, a bar
// and a slider. Counts every allocation made through operator new in this test program.
#include <atomic>
#include <cstdlib>
#include <new>

#include "GlFixture.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Figure.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/CountingAllocator.h"

namespace engine::test {
namespace {

// Rebuilds a fan every frame the way an enemy rebuilds its view, from buffers kept between frames.
class ConeBuilder : public Component {
 public:
  static constexpr const char* kTypeName = "ConeBuilder";
  static void describe(TypeBuilder<ConeBuilder>& /*t*/) {}
  // The same mesh the cone's MeshRenderer draws, shared through the pointer the test sets, so a
  // rebuild here shows without touching the renderer. It must be set before the first step, since
  // afterUpdate uses it unchecked.
  std::shared_ptr<Mesh> mesh;
  // Kept as members because clear() leaves a vector's capacity in place: after the first frame the
  // fan fits in the old storage and push_back allocates nothing.
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  void afterUpdate() override {
    // The sweep swings between -20 and 20, so the vertices differ from frame to frame while their
    // number stays the same.
    const float sweep = 20.0f * std::sin(static_cast<float>(engine().time().time()));
    vertices.clear();
    triangles.clear();
    vertices.push_back(Vec3(0.0f));
    // 21 rim points from sweep - 40 to sweep + 40, in steps of 4, give 22 vertices with the apex
    // and 20 triangles.
    for (int i = 0; i <= 20; ++i) {
      vertices.push_back(yawDirection(sweep - 40.0f + 4.0f * static_cast<float>(i)) * 4.0f);
      // Rim point i sits at index i + 1 because the apex holds index 0. The triangle joins the
      // apex to the previous and the current rim point, so i = 0 has none to add.
      if (i > 0) triangles.insert(triangles.end(), {0, i, i + 1});
    }
    mesh->clear();
    mesh->setVertices(vertices);
    mesh->setTriangles(triangles);
    // Normals are derived from the vertices and triangles, so this comes after both are set.
    mesh->recalculateNormals();
  }
};

TEST_F(GlTest, SteadyDrawnFramesAllocateNothing) {
  SIGHTLINE_REQUIRE_GL(270, 585);
  engine_.emplaceService<Input>();
  engine_.emplaceService<UiSystem>();
  Screen::install(engine_, "notch").setPixelSize(270, 585);

  auto& cam = engine_.createObject("Camera");
  cam.transform().setPosition({0, 8, -5.5f});
  cam.transform().lookAt({0, 0, 0});
  cam.addComponent<Camera>();
  auto& floor = engine_.createObject("Floor");
  floor.transform().setLocalScale({12, 1, 20});
  auto& fr = floor.addComponent<MeshRenderer>();
  fr.mesh = makePlane();
  for (float x : {-3.0f, 3.0f}) {
    auto& wall = engine_.createObject("Wall");
    wall.transform().setPosition({x, 1, 0});
    wall.transform().setLocalScale({0.5f, 2, 8});
    wall.addComponent<MeshRenderer>().mesh = makeBox();
  }
  auto& glass = engine_.createObject("Glass");
  auto& gr = glass.addComponent<MeshRenderer>();
  gr.mesh = makeBox();
  gr.material().color = {0.5f, 0.8f, 1.0f, 0.4f};
  auto& walker = engine_.createObject("Walker");
  walker.addComponent<Figure>();
  auto& enemy = engine_.createObject("Enemy");
  enemy.transform().setPosition({1, 0, 3});
  enemy.addComponent<Figure>().pose = FigurePose::Run;
  auto& cone = engine_.createObject("View", &enemy);
  auto& cr = cone.addComponent<MeshRenderer>();
  cr.mesh = std::make_shared<Mesh>("View Mesh");
  cr.color = {1, 0.85f, 0.2f, 0.5f};
  // The mesh starts empty and is filled by the builder's afterUpdate.
  cone.addComponent<ConeBuilder>().mesh = cr.mesh;

  auto& canvas = engine_.createObject("Canvas");
  canvas.addComponent<Canvas>();
  auto& label = engine_.createObject("Timer", &canvas);
  label.addComponent<RectTransform>().anchorMax = {1, 1};
  auto& text = label.addComponent<Text>();
  text.fontSize = 60;
  auto& bar = engine_.createObject("Bar", &canvas);
  auto& brt = bar.addComponent<RectTransform>();
  brt.anchorMin = {0.1f, 0.1f};
  brt.anchorMax = {0.9f, 0.15f};
  auto& barImage = bar.addComponent<Image>();
  barImage.sprite = "Pill";
  auto& sliderObject = engine_.createObject("Slider", &canvas);
  auto& srt = sliderObject.addComponent<RectTransform>();
  srt.anchorMin = {0.1f, 0.2f};
  srt.anchorMax = {0.9f, 0.25f};
  auto& slider = sliderObject.addComponent<Slider>();

  const char* times[] = {"00:10", "00:09", "00:08", "00:07", "00:06",
                         "00:05", "00:04", "00:03", "00:02", "00:01"};
  // Changes each moving part by the frame number: i = 45 gives label "00:05", bar 0.75 and slider
  // 0.5.
  auto frame = [&](int i) {
    walker.transform().translate({0, 0, 0.02f});
    text.text = times[i % 10];
    barImage.setFillAmount(static_cast<float>(i % 60) / 60.0f);
    slider.setFraction(static_cast<float>(i % 30) / 30.0f);
    engine_.step(kFrame);
  };
  // These frames pass through the ten labels and thirty slider positions, but the bar reaches only
  // 39/60. Its higher amounts first appear while counting, so a new fill amount must not allocate
  // either.
  for (int i = 0; i < 40; ++i) frame(i);  // every label, pose and buffer size seen once
  // The counter lives inside the lambda, so its count covers the 60 frames and is read before the
  // expectations below do work of their own.
  const std::uint64_t allocations = [&] {
    sightline::support::CountedAllocations counted;
    for (int i = 40; i < 100; ++i) frame(i);
    return counted.count();
  }();
  EXPECT_EQ(allocations, 0u);
  // Guards against a hollow pass: a frame that drew nothing would also allocate nothing.
  EXPECT_GT(renderer_->stats().drawCalls, 20);
}

}  // namespace
}  // namespace engine::test
