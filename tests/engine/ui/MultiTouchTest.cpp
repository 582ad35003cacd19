// Several fingers on the interface at once: one holds the on-screen stick while another taps a
// button, both in the same frames; a lift or a cancel ends only its own finger's press; a finger
// that lands on a control is the control's, and a steady two-finger frame leaves the heap alone.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/Joystick.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/CountingAllocator.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Presses : Component {
  static constexpr const char* kTypeName = "Presses";
  static void describe(TypeBuilder<Presses>&) {}
  int clicks = 0, downs = 0, ups = 0;
  std::uint64_t clickFrame = 0;
  void onPointerClick() override {
    ++clicks;
    clickFrame = engine().time().frameCount();
  }
  void onPointerDown() override { ++downs; }
  void onPointerUp() override { ++ups; }
};

// Reads the axes in the physics step, as the player's movement does.
struct Walker : Component {
  static constexpr const char* kTypeName = "Walker";
  static void describe(TypeBuilder<Walker>&) {}
  Vec2 seen{0.0f};
  void physicsUpdate() override {
    const Input& in = Input::of(engine());
    seen = Vec2(in.getAxis("Horizontal"), in.getAxis("Vertical"));
  }
};

class MultiTouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    input = &e.emplaceService<Input>();
    ui = &e.emplaceService<UiSystem>();
    DeviceProfile d = *Screen::profile("phone");
    d.width = 1080;
    d.height = 1920;
    e.emplaceService<Screen>(d);
    root = &e.createObject("Canvas");
    root->addComponent<Canvas>().designSize = {1080, 1920};
    // The stick takes presses on the left half of the screen, the buttons sit on the right.
    stick = &e.createObject("Stick", root).addComponent<Joystick>();
    stick->area = Vec4(0, 0, 540, 1920);
    stick->radius = 100;
    walker = &e.createObject("Player").addComponent<Walker>();
    fire = &button("Fire", {700, 100}, {900, 300});
    sneak = &button("Sneak", {700, 500}, {900, 700});
  }
  Presses& button(const char* name, Vec2 min, Vec2 max) {
    auto& o = e.createObject(name, root);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = Vec2(0.0f);
    rt.offsetMin = min;
    rt.offsetMax = max;
    o.addComponent<Image>();
    o.addComponent<Button>();
    return o.addComponent<Presses>();
  }
  void frame() { e.step(kFrame); }
  Vec2 axes() const { return {input->getAxis("Horizontal"), input->getAxis("Vertical")}; }

  Engine e;
  Input* input = nullptr;
  UiSystem* ui = nullptr;
  SceneObject* root = nullptr;
  Joystick* stick = nullptr;
  Walker* walker = nullptr;
  Presses* fire = nullptr;
  Presses* sneak = nullptr;
};

TEST_F(MultiTouchTest, OneFingerHoldsTheStickWhileAnotherTapsAButtonInTheSameFrames) {
  // The first finger is the primary pointer, as the window's backend makes it.
  input->queuePointer({200, 400});
  input->queueMouseButton(0, true);
  frame();
  input->queuePointer({250, 400});
  input->queueTouch(1, TouchPhase::Began, {800, 200});
  frame();
  EXPECT_EQ(axes(), Vec2(0.5f, 0.0f));
  EXPECT_EQ(walker->seen, Vec2(0.5f, 0.0f));
  EXPECT_EQ(ui->pressed(1), &fire->object());
  EXPECT_EQ(ui->pressed(), nullptr) << "the stick's finger presses no control";
  EXPECT_TRUE(ui->isPressed(fire->object()));
  EXPECT_TRUE(stick->dragging) << "the button's finger left the stick alone";
  EXPECT_EQ(stick->finger(), Input::kPrimaryPointer);

  input->queuePointer({200, 300});
  input->queueTouch(1, TouchPhase::Ended, {800, 200});
  frame();
  EXPECT_EQ(fire->clicks, 1);
  EXPECT_EQ(fire->clickFrame, e.time().frameCount()) << "the click came in this frame";
  EXPECT_EQ(walker->seen, Vec2(0.0f, -1.0f)) << "and the walk followed the stick in it too";
  EXPECT_TRUE(stick->dragging);

  // The stick's own finger, moved over the button, neither presses nor clicks it.
  input->queuePointer({800, 200});
  frame();
  input->queueMouseButton(0, false);
  frame();
  EXPECT_EQ(fire->downs, 1);
  EXPECT_EQ(fire->clicks, 1);
  EXPECT_FALSE(stick->dragging);
  EXPECT_EQ(axes(), Vec2(0, 0));
}

TEST_F(MultiTouchTest, ALiftEndsOnlyItsOwnFingersPressAndACancelDoesNotClick) {
  input->queueTouch(4, TouchPhase::Began, {800, 200});
  input->queueTouch(9, TouchPhase::Began, {800, 600});
  frame();
  EXPECT_EQ(ui->pressed(4), &fire->object());
  EXPECT_EQ(ui->pressed(9), &sneak->object());
  input->queueTouch(9, TouchPhase::Ended, {800, 600});
  frame();
  EXPECT_EQ(sneak->ups, 1);
  EXPECT_EQ(sneak->clicks, 1);
  EXPECT_EQ(fire->ups, 0) << "the other finger still holds its button";
  EXPECT_EQ(ui->pressed(4), &fire->object());
  // The held finger slides onto the other button: its press stays with the first one.
  input->queueTouch(4, TouchPhase::Moved, {800, 600});
  frame();
  EXPECT_EQ(ui->pressed(4), &fire->object());
  input->queueTouch(4, TouchPhase::Moved, {800, 200});
  input->queueTouch(4, TouchPhase::Cancelled, {800, 200});
  frame();
  EXPECT_EQ(fire->ups, 1);
  EXPECT_EQ(fire->clicks, 0) << "the system took the finger away: no click";
  EXPECT_EQ(ui->pressed(4), nullptr);
  EXPECT_EQ(sneak->downs, 1);
}

TEST_F(MultiTouchTest, AFingerThatLandsOnAControlInTheSticksAreaIsTheControls) {
  stick->area = Vec4(0.0f);  // the whole screen
  input->queueTouch(2, TouchPhase::Began, {800, 200});
  frame();
  EXPECT_FALSE(stick->dragging) << "the stick let go of the button's finger";
  EXPECT_EQ(ui->pressed(2), &fire->object());
  input->queueTouch(3, TouchPhase::Began, {200, 400});
  frame();
  input->queueTouch(3, TouchPhase::Moved, {200, 500});
  input->queueTouch(5, TouchPhase::Began, {800, 600});  // another finger onto a control
  frame();
  EXPECT_TRUE(stick->dragging) << "a stick held by another finger keeps going";
  EXPECT_EQ(stick->finger(), 3);
  EXPECT_EQ(axes(), Vec2(0, 1));
  EXPECT_EQ(ui->pressed(5), &sneak->object());
  input->queueTouch(3, TouchPhase::Ended, {200, 500});
  input->queueTouch(2, TouchPhase::Ended, {800, 200});
  input->queueTouch(5, TouchPhase::Ended, {800, 600});
  frame();
  EXPECT_EQ(fire->clicks, 1);
  EXPECT_EQ(sneak->clicks, 1);
  EXPECT_FALSE(stick->dragging);
}

TEST_F(MultiTouchTest, AStickFollowsOnlyTheFingerThatWentDownOnIt) {
  input->queueTouch(6, TouchPhase::Began, {100, 100});
  frame();
  input->queueTouch(7, TouchPhase::Began, {300, 100});  // a second finger in the stick's area
  frame();
  input->queueTouch(7, TouchPhase::Moved, {300, 900});
  input->queueTouch(6, TouchPhase::Moved, {50, 100});
  frame();
  EXPECT_EQ(axes(), Vec2(-0.5f, 0.0f));
  input->queueTouch(6, TouchPhase::Ended, {50, 100});
  frame();
  EXPECT_FALSE(stick->dragging) << "its finger lifted; the other one does not take over";
  EXPECT_EQ(axes(), Vec2(0, 0));
  input->queueTouch(7, TouchPhase::Moved, {500, 900});
  frame();
  EXPECT_EQ(axes(), Vec2(0, 0));
}

TEST_F(MultiTouchTest, SteadyFramesWithTwoFingersHeldAllocateNothing) {
  input->queueTouch(1, TouchPhase::Began, {200, 400});
  input->queueTouch(2, TouchPhase::Began, {800, 200});
  frame();
  for (int i = 0; i < 3; ++i) {  // let every buffer reach its size
    input->queueTouch(1, TouchPhase::Moved, {210.0f + static_cast<float>(i), 400});
    frame();
  }
  sightline::support::CountedAllocations counted;
  for (int i = 0; i < 30; ++i) {
    input->queueTouch(1, TouchPhase::Moved, {200.0f + static_cast<float>(i), 400});
    input->queueTouch(2, TouchPhase::Moved, {800, 200.0f + static_cast<float>(i % 3)});
    frame();
  }
  EXPECT_EQ(counted.count(), 0u);
  EXPECT_TRUE(stick->dragging);
  EXPECT_EQ(ui->pressed(2), &fire->object());
}

}  // namespace
}  // namespace engine
