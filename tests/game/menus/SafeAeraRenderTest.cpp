// A screen's root panel fitted to the notch profile, drawn offscreen: the panel and the control
// at its top edge stay out of the notch and the rounded corners.
#include <filesystem>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/menus/SafeAera.h"
#include "tests/engine/render/GlFixture.h"

namespace game {
namespace {

using namespace engine;  // NOLINT: test brevity
using engine::test::GlTest;
using engine::test::kFrame;
using engine::test::OffscreenRenderer;

class SafeAeraRenderTest : public GlTest {};

TEST_F(SafeAeraRenderTest, PanelAndTopControlStayOutOfTheNotch) {
  SIGHTLINE_REQUIRE_GL(540, 1170);
  engine_.emplaceService<Input>();
  engine_.emplaceService<UiSystem>();
  auto& screen = engine_.emplaceService<Screen>(*Screen::profile("notch"));
  screen.setPixelSize(540, 1170);  // the renderer's surface: half the device in each direction

  auto& canvasObject = engine_.createObject("Canvas");
  canvasObject.addComponent<Canvas>().designSize = {1080, 1920};
  auto& panel = engine_.createObject("Panel", &canvasObject);
  auto& rt = panel.addComponent<RectTransform>();
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  panel.addComponent<Image>().color = {0.2f, 0.75f, 0.35f, 1};
  panel.addComponent<SafeAera>();
  // A pause button pinned to the panel's top right corner.
  auto& pause = engine_.createObject("Pause", &panel);
  auto& prt = pause.addComponent<RectTransform>();
  prt.anchorMin = prt.anchorMax = {1, 1};
  prt.offsetMin = {-190, -190};
  prt.offsetMax = {-30, -30};
  auto& img = pause.addComponent<Image>();
  img.sprite = "Button";
  img.color = {1, 0.55f, 0.1f, 1};
  pause.addComponent<Button>();
  auto& icon = engine_.createObject("Icon", &pause);
  auto& irt = icon.addComponent<RectTransform>();
  irt.anchorMin = {0.2f, 0.25f};
  irt.anchorMax = {0.8f, 0.85f};
  icon.addComponent<Image>().sprite = "Pause";

  engine_.step(kFrame);
  engine_.step(kFrame);
  renderer_->saveScreenshot(std::filesystem::path(SIGHTLINE_BINARY_DIR) / "safe_area_notch.png");

  // Safe area: 50 px off the top and the bottom of this surface.
  const Color green{0.2f, 0.75f, 0.35f, 1};
  auto isGreen = [&](int x, int y) {
    const Color c = renderer_->pixel(x, y);
    return std::abs(c.r - green.r) < 0.05f && std::abs(c.g - green.g) < 0.05f &&
           std::abs(c.b - green.b) < 0.05f;
  };
  EXPECT_TRUE(isGreen(270, 1115));
  EXPECT_FALSE(isGreen(270, 1125));
  EXPECT_TRUE(isGreen(270, 55));
  EXPECT_FALSE(isGreen(270, 45));
  // The notch is drawn black over the top edge.
  const Color notch = renderer_->pixel(270, 1165);
  EXPECT_LT(notch.r + notch.g + notch.b, 0.05f);
  // The button lies inside the safe area and clear of the notch.
  const auto r = UiSystem::of(engine_).screenRectOf(engine_, pause);
  ASSERT_TRUE(r);
  EXPECT_LE(r->max.y, 1120.0f);
  EXPECT_GE(r->min.y, 50.0f);
  const float notchBottom = 1170.0f - 84.0f / 2.0f;
  const float notchRight = 270.0f + 460.0f / 4.0f;
  EXPECT_TRUE(r->max.y <= notchBottom || r->min.x >= notchRight);
}

}  // namespace
}  // namespace game
