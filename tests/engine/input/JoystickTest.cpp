// The on-screen joystick: drags to deflection, clamping, the area and the fixed centre, dead
// zone, release, scripted deflection, and the device's axes whenever the joystick is inactive.
#include "engine/input/Joystick.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

// Plays finger and key events into an engine with an Input service and a Joystick, then reads the
// Horizontal and Vertical axes as game code would. Events are only queued by the helpers;
// engine.step makes them count, so touch and lift each run one frame. The tests follow which
// source decides the axes: a script, a drag, or the device itself.
constexpr double kFrame = 1.0 / 60.0;

// Reads the axes in the physics step, as the player's movement does.
class AxisProbe : public Component {
 public:
  static constexpr const char* kTypeName = "AxisProbe";
  static void describe(TypeBuilder<AxisProbe>&) {}
  void physicsUpdate() override {
    const Input& in = Input::of(engine());
    seen = Vec2(in.getAxis("Horizontal"), in.getAxis("Vertical"));
  }
  // Holds the axes from the latest physics step, for a test to compare after engine.step returns.
  Vec2 seen{0.0f};
};

class JoystickInput : public ::testing::Test {
 protected:
  JoystickInput() {
    engine.log().setConsole(false);
    engine.log().startCapture();
    // The Input service goes in before the Joystick is added; a joystick added to an engine
    // without one logs a complaint, as the last test shows.
    input = &engine.emplaceService<Input>();
    probe = &engine.createObject("Player").addComponent<AxisProbe>();
    stick = &engine.createObject("Joystick").addComponent<Joystick>();
    // A radius of 100 makes the numbers easy to follow: a drag of 50 pixels is a deflection of
    // 0.5.
    stick->radius = 100.0f;
  }
  // One frame with the finger at `p` (pressed in this frame when `press`).
  void touch(Vec2 p, bool press = false) {
    input->queuePointer(p);
    if (press) input->queueMouseButton(0, true);
    engine.step(kFrame);
  }
  void lift() {
    input->queueMouseButton(0, false);
    engine.step(kFrame);
  }
  Vec2 axes() const { return {input->getAxis("Horizontal"), input->getAxis("Vertical")}; }

  Engine engine;
  Input* input = nullptr;
  AxisProbe* probe = nullptr;
  Joystick* stick = nullptr;
};

TEST_F(JoystickInput, ADragDeflectsByItsLengthOverTheRadiusInTheSameFrame) {
  touch({200, 200}, true);
  EXPECT_EQ(axes(), Vec2(0, 0)) << "the finger went down where the floating centre is";
  touch({250, 200});
  EXPECT_EQ(axes(), Vec2(0.5f, 0.0f));
  EXPECT_EQ(probe->seen, Vec2(0.5f, 0.0f)) << "the physics step of the same frame sees it";
  touch({200, 130});
  EXPECT_NEAR(axes().y, -0.7f, 1e-6f);
  EXPECT_EQ(stick->value, axes()) << "the deflection is in dumps";
  EXPECT_TRUE(stick->dragging);
}

struct DragCase {
  Vec2 offset;
  Vec2 expected;
};

// Adds a parameter to the existing fixture through WithParamInterface, as JoystickInput itself
// derives from plain Test.
class JoystickClamp : public JoystickInput, public ::testing::WithParamInterface<DragCase> {};

// The clamp works on the vector's length, not on each axis. An offset of (300, 300) keeps its
// direction and becomes (0.707, 0.707) rather than (1, 1), while (-60, 80) is exactly 100 long and
// is only divided by the radius.
TEST_P(JoystickClamp, DeflectionIsAtMostOneLongAndEachAxisWithinOne) {
  touch({400, 300}, true);
  touch(Vec2(400, 300) + GetParam().offset);
  EXPECT_NEAR(axes().x, GetParam().expected.x, 1e-5f);
  EXPECT_NEAR(axes().y, GetParam().expected.y, 1e-5f);
  EXPECT_LE(glm::length(axes()), 1.0f + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Drags, JoystickClamp,
                         ::testing::Values(DragCase{{100, 0}, {1, 0}}, DragCase{{-300, 0}, {-1, 0}},
                                           DragCase{{0, 1000}, {0, 1}},
                                           DragCase{{300, 300}, {0.7071068f, 0.7071068f}},
                                           DragCase{{-60, 80}, {-0.6f, 0.8f}},
                                           DragCase{{30, -40}, {0.3f, -0.4f}}));

TEST_F(JoystickInput, LiftingTheFingerCentresTheStick) {
  touch({200, 200}, true);
  touch({300, 200});
  lift();
  EXPECT_EQ(axes(), Vec2(0, 0));
  EXPECT_FALSE(stick->dragging);
}

// Where the press lands decides, so moving afterwards does not start a drag. The finger must be
// lifted before the second press can count as a new one.
TEST_F(JoystickInput, APressOutsideTheAreaDoesNotDrag) {
  stick->area = Vec4(0, 0, 300, 300);
  touch({600, 100}, true);
  touch({700, 100});
  EXPECT_EQ(axes(), Vec2(0, 0));
  lift();
  touch({100, 100}, true);
  touch({150, 100});
  EXPECT_EQ(axes(), Vec2(0.5f, 0));
}

// The press alone already deflects, since the centre does not move to the finger: (150 - 100) /
// 100 = 0.5.
TEST_F(JoystickInput, AFixedStickMeasuresFromItsCentre) {
  stick->floating = false;
  stick->center = Vec2(100, 100);
  touch({150, 100}, true);
  EXPECT_EQ(axes(), Vec2(0.5f, 0));
}

// A deflection of 0.15 falls below 0.2 and reads zero. Past the zone the value is kept as it is,
// 0.3, not stretched to start from zero at the edge.
TEST_F(JoystickInput, ShortDeflectionsInsideTheDeadZoneReadZero) {
  stick->deadZone = 0.2f;
  touch({200, 200}, true);
  touch({215, 200});
  EXPECT_EQ(axes(), Vec2(0, 0));
  touch({230, 200});
  EXPECT_NEAR(axes().x, 0.3f, 1e-6f);
}

// W is never released, so the later zeros come from the touch-only setting and not from the key.
// The finger also stays down from the first press.
TEST_F(JoystickInput, WhileInactiveTheDevicesOwnAxesApplyAndReadZeroOnATouchOnlyDevice) {
  touch({200, 200}, true);
  touch({300, 200});
  stick->object().setActive(false);
  EXPECT_FALSE(input->joystickActive());
  EXPECT_EQ(axes(), Vec2(0, 0)) << "no keys held";
  input->queueKey(Key::W, true);
  engine.step(kFrame);
  EXPECT_EQ(axes(), Vec2(0, 1));
  input->setTouchOnly(true);
  EXPECT_EQ(axes(), Vec2(0, 0));
  touch({300, 250});
  EXPECT_EQ(axes(), Vec2(0, 0)) << "an inactive joystick does not follow the finger";
}

TEST_F(JoystickInput, WithoutAFingerOnItTheDevicesAxesPassThrough) {
  input->queueDeviceAxis("Horizontal", -0.4f);
  engine.step(kFrame);
  EXPECT_NEAR(axes().x, -0.4f, 1e-6f);
  touch({200, 200}, true);
  // The drag replaces both axes: Horizontal reads 0 although the device still reports -0.4.
  touch({200, 300});
  EXPECT_EQ(axes(), Vec2(0, 1)) << "a drag wins over the device";
}

// No frame runs between script and the first check, nor between endScript and the last. The
// finger's drag is still tracked underneath the script, so its (0, 1) is there at once.
TEST_F(JoystickInput, AScriptedDeflectionHoldsUntilTheScriptEnds) {
  stick->script({3, 0});
  EXPECT_EQ(axes(), Vec2(1, 0)) << "at once, and clamped";
  touch({200, 200}, true);
  touch({200, 300});
  EXPECT_EQ(axes(), Vec2(1, 0));
  stick->endScript();
  EXPECT_EQ(axes(), Vec2(0, 1)) << "the finger again";
}

TEST_F(JoystickInput, ReactivatedItStartsCentredAndAnotherEngineIsUntouched) {
  stick->object().setActive(false);
  stick->object().setActive(true);
  EXPECT_TRUE(input->joystickActive());
  EXPECT_EQ(axes(), Vec2(0, 0));
  Engine other;
  other.log().setConsole(false);
  // Capture has to start before the joystick is added, or the message the check looks for would
  // already have gone by.
  other.log().startCapture();
  other.createObject("Stick").addComponent<Joystick>();
  EXPECT_TRUE(other.log().contains("Joystick on 'Stick': no input service is installed"));
}

}  // namespace
}  // namespace engine
