// The interface in offscreen frames: bars fill as far as their amount says, radial fills sweep
// clockwise from the top, text and code-drawn sprites put ink where they should, a pressed
// button looks pressed. A sheet of every sprite is written for a person to look at.
#include <filesystem>

#include "GlFixture.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine::test {
namespace {

// Gives a button's click list something to call by name, and reports the call through an int owned
// by the test.
struct Counter : Component {
  static constexpr const char* kTypeName = "Counter";
  static void describe(TypeBuilder<Counter>& t) { t.op("hit", &Counter::hit); }
  // Must point at a live int before hit() runs, as hit() does not check it.
  int* n = nullptr;
  void hit() { ++*n; }
};

class UiRenderTest : public GlTest {
 protected:
  // A canvas whose units are the frame's pixels.
  SceneObject& canvas(int w, int h) {
    engine_.emplaceService<Input>();
    engine_.emplaceService<UiSystem>();
    // Works on a copy, so resizing it leaves the shared desktop profile as it was for other tests.
    DeviceProfile d = *Screen::profile("desktop");
    d.width = w;
    d.height = h;
    engine_.emplaceService<Screen>(d);
    auto& c = engine_.createObject("Canvas");
    // With the design size equal to the frame size, one canvas unit is one pixel. The tests rely
    // on this when they use the same numbers for rectangles and pixels, so w and h must match the
    // size given to SIGHTLINE_REQUIRE_GL.
    c.addComponent<Canvas>().designSize = {static_cast<float>(w), static_cast<float>(h)};
    return c;
  }
  SceneObject& element(const std::string& name, SceneObject& parent, Vec2 min, Vec2 max) {
    auto& o = engine_.createObject(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    // Both anchors sit on the parent's lower left corner, so the offsets are plain coordinates
    // inside the parent, with y going up.
    rt.anchorMin = rt.anchorMax = Vec2(0.0f);
    rt.offsetMin = min;
    rt.offsetMax = max;
    return o;
  }
  Image& image(SceneObject& o, Color color, std::string sprite = "") {
    auto& i = o.addComponent<Image>();
    i.color = color;
    i.sprite = std::move(sprite);
    return i;
  }
  // Compares red, green and blue but ignores alpha. The default tolerance of 0.03 allows a
  // difference of up to 7 steps out of 255 in each channel.
  static bool near(const Color& a, const Color& b, float tol = 0.03f) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
  }
};

TEST_F(UiRenderTest, ProgressBarIsFilledUpToItsAmount) {
  SIGHTLINE_REQUIRE_GL(200, 100);
  auto& c = canvas(200, 100);
  // Created before the bar on the same rectangle, so it lies beneath and its blue shows wherever
  // the bar is not filled.
  image(element("Back", c, {0, 40}, {200, 60}), {0, 0, 1, 1});
  auto& bar = image(element("Bar", c, {0, 40}, {200, 60}), {1, 1, 0, 1});
  // 0.3 of 200 pixels puts the edge at x = 60. The probes at 55 and 65 stand 5 pixels to either
  // side of it, at half the bar's height.
  bar.setFillAmount(0.3f);
  engine_.step(kFrame);
  EXPECT_TRUE(near(renderer_->pixel(10, 50), {1, 1, 0, 1}));
  EXPECT_TRUE(near(renderer_->pixel(55, 50), {1, 1, 0, 1}));
  EXPECT_TRUE(near(renderer_->pixel(65, 50), {0, 0, 1, 1}));
  EXPECT_TRUE(near(renderer_->pixel(190, 50), {0, 0, 1, 1}));
  bar.setFillAmount(1.0f);
  engine_.step(kFrame);
  EXPECT_TRUE(near(renderer_->pixel(190, 50), {1, 1, 0, 1}));
  bar.setFillAmount(0.0f);
  engine_.step(kFrame);
  EXPECT_TRUE(near(renderer_->pixel(10, 50), {0, 0, 1, 1}));
}

TEST_F(UiRenderTest, RadialFillSweepsClockwiseFromTheTop) {
  SIGHTLINE_REQUIRE_GL(100, 100);
  auto& c = canvas(100, 100);
  auto& dial = image(element("Dial", c, {0, 0}, {100, 100}), {1, 0, 0, 1}, "Circle");
  dial.fillMethod = ImageFillMethod::Radial;
  // 0.3 of a turn is 108 degrees. Measured clockwise from the top around (50, 50), the probes lie
  // at about 16, 90, 180, 270 and 344 degrees, so the first two are covered and the other three
  // are not. The corner probe is about 66 pixels from the centre, beyond the radius of 50.
  dial.setFillAmount(0.3f);
  engine_.step(kFrame);
  // A quarter turn reaches the right; the left (three quarters) is not reached.
  EXPECT_TRUE(near(renderer_->pixel(60, 85), {1, 0, 0, 1}));   // just right of the top
  EXPECT_TRUE(near(renderer_->pixel(85, 50), {1, 0, 0, 1}));   // right
  EXPECT_FALSE(near(renderer_->pixel(50, 15), {1, 0, 0, 1}));  // bottom: half a turn
  EXPECT_FALSE(near(renderer_->pixel(15, 50), {1, 0, 0, 1}));  // left
  EXPECT_FALSE(near(renderer_->pixel(40, 85), {1, 0, 0, 1}));  // just left of the top
  // Outside the circle nothing is drawn.
  EXPECT_FALSE(near(renderer_->pixel(97, 97), {1, 0, 0, 1}));
}

TEST_F(UiRenderTest, TextPutsInkInsideItsRectangleOnly) {
  SIGHTLINE_REQUIRE_GL(200, 100);
  auto& c = canvas(200, 100);
  auto& label = element("Label", c, {50, 20}, {150, 80}).addComponent<Text>();
  label.text = "Wi";
  label.fontSize = 40;
  label.bold = true;
  label.color = {1, 1, 1, 1};
  engine_.step(kFrame);
  std::vector<std::uint8_t> rgba;
  renderer_->readPixels(rgba);
  int inside = 0, outside = 0;
  // readPixels gives rows from the top while rectangles count y from the bottom. The label's span
  // of 20 to 80 is symmetric in a frame 100 high, so no flip is needed here; moving the label
  // would need one.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 200 + x) * 4)];
      const bool ink = p[0] > 200 && p[1] > 200 && p[2] > 200;  // white on the blue background
      const bool within = x >= 50 && x < 150 && y >= 20 && y < 80;
      (within ? inside : outside) += ink ? 1 : 0;
    }
  // The rectangle holds 6000 pixels, so the bound asks for clearly visible glyphs without
  // depending on their exact shape.
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
}

TEST_F(UiRenderTest, PressedButtonIsDrawnDarkerAndReleasedClickRunsItsList) {
  SIGHTLINE_REQUIRE_GL(200, 200);
  auto& c = canvas(200, 200);
  auto& b = element("Button", c, {50, 50}, {150, 150});
  image(b, {1, 1, 1, 1});
  auto& button = b.addComponent<Button>();
  int clicks = 0;
  auto& counter = b.addComponent<Counter>();
  counter.n = &clicks;
  // The target is found by names: "Counter" is the component's kTypeName and "hit" the operation
  // registered in describe. Renaming either there breaks this binding.
  ASSERT_TRUE(button.onClick.add(b, "Counter", "hit"));
  auto& input = Input::of(engine_);
  input.queuePointer({100, 100});
  // Queued input takes effect in the next step, so press and release need a step each. That leaves
  // one drawn frame with the button held down to sample.
  input.queueMouseButton(0, true);
  engine_.step(kFrame);
  const Color pressed = renderer_->pixel(100, 100);
  EXPECT_LT(pressed.r, 0.9f);
  // Holding the button is not yet a click; the list runs on release, with the pointer still over
  // the button.
  EXPECT_EQ(clicks, 0);
  input.queueMouseButton(0, false);
  engine_.step(kFrame);
  EXPECT_TRUE(near(renderer_->pixel(100, 100), {1, 1, 1, 1}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiRenderTest, EverySpriteDrawsInkInsideItsCell) {
  SIGHTLINE_REQUIRE_GL(600, 960);
  auto& c = canvas(600, 960);
  // In bytes this colour is 41, 51, 82, the values the ink count below measures against. Change
  // both together.
  image(element("Backdrop", c, {0, 0}, {600, 960}), {0.16f, 0.2f, 0.32f, 1});
  const auto names = spriteNames();
  const int columns = 5;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Cells are 120 pixels square and filled from the top left. For k = 7 the column is 2 and the
    // row 1, so x = 240 and y = 960 - 240 = 720. Eight rows of five fit the frame, which is room
    // for 40 sprites.
    const float x = static_cast<float>(k % columns) * 120.0f,
                y = 960.0f - static_cast<float>(k / columns + 1) * 120.0f;
    const bool dark = names[k] == "Coin" || names[k] == "Panel" || names[k] == "Button";
    // The sprite takes an 80 by 80 square inside the cell, above the strip from y + 4 to y + 28
    // that holds its label. The label's ink therefore stays out of the count below.
    image(element(std::string(names[k]), c, {x + 20, y + 30}, {x + 100, y + 110}),
          dark ? Color(1.0f) : Color(1.0f, 0.85f, 0.3f, 1.0f), std::string(names[k]));
    auto& label =
        element(std::string(names[k]) + " label", c, {x, y + 4}, {x + 120, y + 28}).addComponent<Text>();
    label.text = std::string(names[k]);
    label.fontSize = 15;
  }
  engine_.step(kFrame);
  renderer_->saveScreenshot(std::filesystem::path(SIGHTLINE_BINARY_DIR) / "render_sprites.png");
  std::vector<std::uint8_t> rgba;
  renderer_->readPixels(rgba);
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == "Shadow") continue;  // a faint dark blot, meant for light backgrounds
    // The same square in rows counted from the top: k = 7 gives x0 = 260 and top = 130, which
    // matches the upper edge at y + 110 = 830 in a frame 960 high.
    const int x0 = static_cast<int>(k % columns) * 120 + 20, top = static_cast<int>(k / columns) * 120 + 10;
    int ink = 0;
    for (int y = top; y < top + 80; ++y)
      for (int x = x0; x < x0 + 80; ++x) {
        const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 600 + x) * 4)];
        // A pixel is ink when its three channel differences from the backdrop add up to more than
        // 60, so slight rounding or faint edges do not count.
        ink += (std::abs(p[0] - 41) + std::abs(p[1] - 51) + std::abs(p[2] - 82)) > 60 ? 1 : 0;
      }
    // 300 of the square's 6400 pixels is under 5 percent, low enough for thin outlines yet far
    // from an empty cell.
    EXPECT_GT(ink, 300) << names[k];
  }
}

}  // namespace
}  // namespace engine::test
