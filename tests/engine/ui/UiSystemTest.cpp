// Interface layout and pointer events without drawing: canvas scale, anchors and offsets, the
// topmost element takes the press, clicks reach the nearest button, releases elsewhere do not
// click, sliders follow drags.
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Drives layout and pointer handling through a real Engine with Input, UiSystem and Screen
// services, but checks results without drawing. Tests build elements under one canvas, queue
// pointer events and call step, which delivers them; a press and its release are usually queued
// for separate frames. Layout and hit queries are asked directly and need no step. Pointer
// positions and returned rectangles are in screen pixels while offsets are in canvas units, and
// the fixture's screen makes one unit half a pixel. The canvas scale cases use a lone Canvas with
// no engine.
constexpr double kFrame = 1.0 / 60.0;

// Counts the pointer callbacks apart from runs of a control's own list: clicks, downs and ups come
// from the UiSystem's events, listed from the "count" op that a test adds to onClick or onChange.
struct Tally : Component {
  static constexpr const char* kTypeName = "Tally";
  static void describe(TypeBuilder<Tally>& t) { t.op("count", &Tally::count); }
  int clicks = 0, downs = 0, ups = 0, listed = 0;
  void count() { ++listed; }
  void onPointerClick() override { ++clicks; }
  void onPointerDown() override { ++downs; }
  void onPointerUp() override { ++ups; }
};

class UiSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    input = &e.emplaceService<Input>();
    ui = &e.emplaceService<UiSystem>();
    DeviceProfile d = *Screen::profile("phone");
    // Exactly half the design size in both directions, so the scale is 0.5 whatever the canvas's
    // width and height blend is.
    d.width = 540;
    d.height = 960;
    screen = &e.emplaceService<Screen>(d);
    root = &e.createObject("Canvas");
    canvas = &root->addComponent<Canvas>();
    canvas->designSize = {1080, 1920};
  }
  // An element placed by offsets from the bottom-left corner of its parent, in canvas units.
  SceneObject& element(const std::string& name, SceneObject& parent, Vec2 min, Vec2 max) {
    // Adds layout only. A test that wants the element to take the pointer adds an Image or a
    // control such as Slider itself.
    auto& o = e.createObject(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = Vec2(0.0f);
    rt.offsetMin = min;
    rt.offsetMax = max;
    return o;
  }
  // Presses and releases at one spot, given in pixels, over two frames, so the press is handled
  // before the release arrives.
  void tap(Vec2 at) {
    input->queuePointer(at);
    input->queueMouseButton(0, true);
    e.step(kFrame);
    input->queueMouseButton(0, false);
    e.step(kFrame);
  }

  Engine e;
  Input* input = nullptr;
  UiSystem* ui = nullptr;
  Screen* screen = nullptr;
  SceneObject* root = nullptr;
  Canvas* canvas = nullptr;
};

struct ScaleCase {
  Vec2 screen;
  float match;
  float expected;
};

class CanvasScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScale, BlendsWidthAndHeightRatiosInLogSpaceWithinTheScreensHeight) {
  Canvas c;
  c.designSize = {1080, 1920};
  c.widthHeightBlend = GetParam().match;
  // A blend of 0 takes the width ratio and 1 the height ratio; between them it is width^(1-m) *
  // height^m, and the result may not exceed the height ratio. For 1000 x 800 the ratios are 0.926
  // and 0.417, their geometric mean is about 0.621, and the limit brings that down to 0.417.
  EXPECT_NEAR(c.scaleFactor(GetParam().screen), GetParam().expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScale,
                         ::testing::Values(ScaleCase{{1080, 1920}, 0.5f, 1.0f},
                                           ScaleCase{{540, 960}, 0.5f, 0.5f},
                                           ScaleCase{{1080, 2340}, 0.0f, 1.0f},
                                           ScaleCase{{1080, 2340}, 1.0f, 2340.0f / 1920.0f},
                                           // sqrt(1 * 1.21875): the geometric mean of the two ratios
                                           ScaleCase{{1080, 2340}, 0.5f, 1.1039701f},
                                           // Turned: the blend's 1.104 would overflow the height, so
                                           // the design's height fills the screen's instead.
                                           ScaleCase{{2340, 1080}, 0.5f, 1080.0f / 1920.0f},
                                           ScaleCase{{2340, 1080}, 0.0f, 1080.0f / 1920.0f},
                                           ScaleCase{{1000, 800}, 0.5f, 800.0f / 1920.0f}));

TEST_F(UiSystemTest, AnchorsAndOffsetsScaleWithTheCanvas) {
  auto& panel = e.createObject("Panel", root);
  auto& rt = panel.addComponent<RectTransform>();
  rt.anchorMin = {0, 0.5f};
  rt.anchorMax = {1, 1};
  rt.offsetMin = {20, 0};
  rt.offsetMax = {-20, -100};
  auto& child = element("Child", panel, {0, 0}, {200, 100});
  // Half-size screen: canvas units are half a pixel.
  const auto r = ui->screenRectOf(e, panel);
  ASSERT_TRUE(r);
  // In canvas units the panel starts at (0 + 20, 960 + 0) and ends at (1080 - 20, 1920 - 100),
  // that is (20, 960) to (1060, 1820); halving gives the pixels.
  EXPECT_EQ(r->min, Vec2(10, 480));
  EXPECT_EQ(r->max, Vec2(530, 910));
  const auto c = ui->screenRectOf(e, child);
  ASSERT_TRUE(c);
  // The child's offsets count from the panel's corner, not the canvas's: (20 + 200, 960 + 100)
  // halves to (110, 530).
  EXPECT_EQ(c->min, Vec2(10, 480));
  EXPECT_EQ(c->max, Vec2(110, 530));
}

TEST_F(UiSystemTest, ObjectScaleShrinksTheElementAndItsChildrenAboutThePivot) {
  auto& popup = element("Popup", *root, {0, 0}, {400, 400});
  auto& inner = element("Inner", popup, {0, 0}, {200, 200});
  popup.transform().setLocalScale({0.5f, 0.5f, 1});
  const auto r = ui->screenRectOf(e, popup);
  ASSERT_TRUE(r);
  // Unscaled, the popup covers 0 to 200 pixels with its pivot in the middle at 100. Half scale
  // pulls each edge half way towards it: 100 - 50 and 100 + 50.
  EXPECT_EQ(r->min, Vec2(50, 50));
  EXPECT_EQ(r->max, Vec2(150, 150));
  const auto c = ui->screenRectOf(e, inner);
  // The child shrinks about the popup's pivot, not its own. Its unscaled 0 to 100 pixels become 50
  // to 100, because its far corner lies on that pivot and stays put.
  EXPECT_EQ(c->min, Vec2(50, 50));
  EXPECT_EQ(c->max, Vec2(100, 100));
}

TEST_F(UiSystemTest, ElementsOutsideACanvasAreNotLaidOut) {
  auto& loose = e.createObject("Loose");
  loose.addComponent<RectTransform>();
  loose.addComponent<Image>();
  EXPECT_FALSE(ui->screenRectOf(e, loose));
  EXPECT_EQ(ui->hitTest(e, {270, 480}), nullptr);
}

TEST_F(UiSystemTest, TopmostElementTakesThePressLaterSiblingsAndCanvasesOnTop) {
  auto& below = element("Below", *root, {0, 0}, {1080, 1920});
  below.addComponent<Image>();
  auto& above = element("Above", *root, {100, 100}, {500, 500});
  above.addComponent<Image>();
  auto& label = element("Label", above, {0, 0}, {400, 400});
  label.addComponent<Text>().text = "labels do not take the pointer";
  // Pixel (100, 100) is canvas (200, 200), inside both Above and its label. The label is drawn
  // later but is passed over, so the image behind it takes the hit.
  EXPECT_EQ(ui->hitTest(e, {100, 100}), &above);
  EXPECT_EQ(ui->hitTest(e, {400, 400}), &below);
  // A second canvas with a higher order covers the first.
  auto& overlayRoot = e.createObject("Overlay");
  auto& overlay = overlayRoot.addComponent<Canvas>();
  overlay.designSize = {1080, 1920};
  overlay.order = 5;
  auto& dialog = element("Dialog", overlayRoot, {0, 0}, {300, 300});
  dialog.addComponent<Image>();
  EXPECT_EQ(ui->hitTest(e, {100, 100}), &dialog);
  // The overlay was created later, yet a lower order puts it underneath: order decides between
  // canvases before creation does.
  overlay.order = -1;
  EXPECT_EQ(ui->hitTest(e, {100, 100}), &above);
  // Inactive canvases and disabled images take nothing.
  overlay.order = 5;
  overlayRoot.setActive(false);
  EXPECT_EQ(ui->hitTest(e, {100, 100}), &above);
  above.getComponent<Image>()->setEnabled(false);
  EXPECT_EQ(ui->hitTest(e, {100, 100}), &below);
}

TEST_F(UiSystemTest, ClickOnAButtonsIconRunsTheButtonsListOnce) {
  auto& b = element("Play", *root, {100, 100}, {500, 300});
  b.addComponent<Image>();
  auto& button = b.addComponent<Button>();
  auto& tally = b.addComponent<Tally>();
  ASSERT_TRUE(button.onClick.add(b, "Tally", "count"));
  auto& icon = element("Icon", b, {0, 0}, {100, 100});
  icon.addComponent<Image>();
  // The icon has no handler of its own, so the search climbs to its parent, which has the button.
  EXPECT_EQ(&UiSystem::handlerOf(icon), &b);
  input->queuePointer({75, 75});  // over the icon: canvas (150, 150)
  input->queueMouseButton(0, true);
  e.step(kFrame);
  EXPECT_EQ(ui->pressed(), &b);
  EXPECT_EQ(tally.downs, 1);
  // The list waits for the release; the press alone only sends onPointerDown.
  EXPECT_EQ(tally.listed, 0);
  input->queueMouseButton(0, false);
  e.step(kFrame);
  EXPECT_EQ(ui->pressed(), nullptr);
  EXPECT_EQ(tally.ups, 1);
  EXPECT_EQ(tally.clicks, 1);
  EXPECT_EQ(tally.listed, 1);
}

TEST_F(UiSystemTest, ReleaseAwayFromThePressedButtonIsNoClick) {
  auto& b = element("Play", *root, {100, 100}, {500, 300});
  b.addComponent<Image>();
  b.addComponent<Button>();
  auto& tally = b.addComponent<Tally>();
  input->queuePointer({100, 100});
  input->queueMouseButton(0, true);
  e.step(kFrame);
  // The move is queued ahead of the release in the same frame, so the pointer has left the button
  // by the time it lifts. The pressed object still gets its onPointerUp.
  input->queuePointer({400, 800});
  input->queueMouseButton(0, false);
  e.step(kFrame);
  EXPECT_EQ(tally.downs, 1);
  EXPECT_EQ(tally.ups, 1);
  EXPECT_EQ(tally.clicks, 0);
}

TEST_F(UiSystemTest, ButtonThatIsNotInteractableOrCoveredGetsNoClickList) {
  auto& b = element("Play", *root, {100, 100}, {500, 300});
  b.addComponent<Image>();
  auto& button = b.addComponent<Button>();
  auto& tally = b.addComponent<Tally>();
  ASSERT_TRUE(button.onClick.add(b, "Tally", "count"));
  button.interactable = false;
  // Pixel (150, 100) is canvas (300, 200), the middle of the button, so a missing click cannot
  // come from a miss.
  tap({150, 100});
  EXPECT_EQ(tally.listed, 0);
  button.interactable = true;
  auto& blocker = element("Blocker", *root, {0, 0}, {1080, 1920});
  blocker.addComponent<Image>().color = {0, 0, 0, 0};  // see-through, still in the way
  tap({150, 100});
  EXPECT_EQ(tally.listed, 0);
  blocker.setActive(false);
  // With the blocker gone the same tap counts, which shows that the two earlier taps failed
  // because of the flag and the cover.
  tap({150, 100});
  EXPECT_EQ(tally.listed, 1);
}

TEST_F(UiSystemTest, HandlerThatHidesItsButtonOnPressSeesNoClick) {
  // A press that closes the dialog holding the button: its release must not click it.
  auto& dialog = element("Dialog", *root, {0, 0}, {1080, 1920});
  auto& b = element("Close", dialog, {100, 100}, {500, 300});
  b.addComponent<Image>();
  b.addComponent<Button>();
  auto& tally = b.addComponent<Tally>();
  input->queuePointer({150, 100});
  input->queueMouseButton(0, true);
  e.step(kFrame);
  // Hidden between the press and the release, so the release finds the pressed button inactive
  // although the pointer has not moved.
  dialog.setActive(false);
  input->queueMouseButton(0, false);
  e.step(kFrame);
  EXPECT_EQ(tally.clicks, 0);
}

TEST_F(UiSystemTest, SliderFollowsTheDragAndReportsChanges) {
  auto& o = element("Height", *root, {0, 0}, {1000, 100});
  auto& slider = o.addComponent<Slider>();
  slider.minimum = 2;
  slider.maximum = 12;
  auto& tally = o.addComponent<Tally>();
  ASSERT_TRUE(slider.onChange.add(o, "Tally", "count"));
  input->queuePointer({125, 25});  // a quarter of the way
  input->queueMouseButton(0, true);
  e.step(kFrame);
  // The slider is 500 pixels wide on screen, so 125 is a quarter: 2 + 0.25 * (12 - 2) = 4.5.
  EXPECT_NEAR(slider.value(), 4.5f, 1e-4f);
  input->queuePointer({600, 25});  // dragged past the end
  e.step(kFrame);
  EXPECT_FLOAT_EQ(slider.value(), 12.0f);
  input->queueMouseButton(0, false);
  e.step(kFrame);
  // One report for the press that set 4.5 and one for the drag to 12; the release changes no value
  // and adds none.
  EXPECT_EQ(tally.listed, 2);
  slider.wholeSteps = true;
  slider.setValue(7.4f);
  EXPECT_FLOAT_EQ(slider.value(), 7.0f);
  slider.setValue(7.2f);  // rounds to the same: no change reported
  EXPECT_EQ(tally.listed, 3);
}

TEST_F(UiSystemTest, SliderMovesItsFillAndHandleRectangles) {
  auto& o = element("Volume", *root, {0, 0}, {1000, 100});
  auto& fill = element("Fill", o, {0, 0}, {0, 0});
  auto& handle = element("Handle", o, {0, 0}, {0, 0});
  auto& slider = o.addComponent<Slider>();
  slider.fillBar = fill.getComponent<RectTransform>();
  slider.knob = handle.getComponent<RectTransform>();
  slider.setValue(0.25f);
  // setValue moves the anchors at once, with no frame step. The handle gets both x anchors set to
  // the same value so that it travels without stretching, whereas the fill grows by its right
  // anchor.
  EXPECT_FLOAT_EQ(fill.getComponent<RectTransform>()->anchorMax.x, 0.25f);
  EXPECT_FLOAT_EQ(handle.getComponent<RectTransform>()->anchorMin.x, 0.25f);
  EXPECT_FLOAT_EQ(handle.getComponent<RectTransform>()->anchorMax.x, 0.25f);
}

}  // namespace
}  // namespace engine
