// SDL events into input state: keys (with the phone's back key as Escape), mouse buttons in the
// engine's numbering, motion and wheel axes, window to screen coordinates, the first finger as
// the pointer, and the pad's stick with its dead zone; every finger beyond the first a pointer of its own.
#include "engine/input/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

class SdlInputTest : public ::testing::Test {
 protected:
  SdlInputTest() {
    e.log().setConsole(false);
    input = &e.emplaceService<Input>();
    sdl = std::make_unique<SdlInput>(*input);
    // A 540 x 1170 window drawn at twice the density.
    sdl->setSurfaceSize({540, 1170}, {1080, 2340});
  }
  void frame() { e.step(1.0 / 60.0); }
  void key(SDL_Keycode code, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.keysym.sym = code;
    EXPECT_TRUE(sdl->handle(ev));
  }
  void button(Uint8 b, bool down, int x, int y) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = b;
    ev.button.x = x;
    ev.button.y = y;
    sdl->handle(ev);
  }
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event ev{};
    ev.type = type;
    ev.tfinger.fingerId = id;
    ev.tfinger.x = x;
    ev.tfinger.y = y;
    sdl->handle(ev);
  }
  void axis(Uint8 which, Sint16 value) {
    SDL_Event ev{};
    ev.type = SDL_CONTROLLERAXISMOTION;
    ev.caxis.axis = which;
    ev.caxis.value = value;
    sdl->handle(ev);
  }

  Engine e;
  Input* input = nullptr;
  std::unique_ptr<SdlInput> sdl;
};

TEST_F(SdlInputTest, KeysAndTheBackKeyReachTheGameAndRepeatsDoNot) {
  key(SDLK_AC_BACK, true);
  key(SDLK_p, true);
  frame();
  EXPECT_TRUE(input->getKeyDown(Key::Escape));
  EXPECT_TRUE(input->getKeyDown(Key::P));
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.keysym.sym = SDLK_ESCAPE;
  repeat.key.repeat = 1;
  sdl->handle(repeat);
  frame();
  EXPECT_FALSE(input->getKeyDown(Key::Escape));
  EXPECT_TRUE(input->getKey(Key::Escape));
  key(SDLK_AC_BACK, false);
  key(SDLK_q, true);  // not a game key: taken, ignored
  frame();
  EXPECT_TRUE(input->getKeyUp(Key::Escape));
  EXPECT_EQ(SdlInput::keyOf(SDLK_7), Key::Num7);
}

TEST_F(SdlInputTest, MouseButtonsUseTheEngineNumberingAndWindowPointsBecomeScreenPixels) {
  button(SDL_BUTTON_RIGHT, true, 100, 170);
  button(SDL_BUTTON_MIDDLE, true, 100, 170);
  frame();
  EXPECT_TRUE(input->getMouseButtonDown(1));
  EXPECT_TRUE(input->getMouseButtonDown(2));
  EXPECT_FALSE(input->getMouseButton(0));
  // (100, 170) from the top left of a 540 x 1170 window is (200, 2000) pixels from the bottom left.
  EXPECT_EQ(input->pointerPosition(), Vec2(200, 2000));
  EXPECT_EQ(SdlInput::buttonOf(SDL_BUTTON_X1), -1);
}

TEST_F(SdlInputTest, MotionAndWheelFeedTheMouseAxesForOneFrame) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 300;
  move.motion.y = 500;
  move.motion.xrel = 10;
  move.motion.yrel = 5;  // down the window: negative Mouse Y
  sdl->handle(move);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 2.0f;
  sdl->handle(wheel);
  frame();
  EXPECT_FLOAT_EQ(input->getAxis("Mouse X"), 10 * 2 * SdlInput::kMouseAxisScale);
  EXPECT_FLOAT_EQ(input->getAxis("Mouse Y"), -5 * 2 * SdlInput::kMouseAxisScale);
  EXPECT_FLOAT_EQ(input->getAxis("Mouse ScrollWheel"), 2 * SdlInput::kMouseAxisScale);
  frame();
  EXPECT_EQ(input->getAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input->getAxis("Mouse ScrollWheel"), 0.0f);
}

TEST_F(SdlInputTest, FirstFingerIsThePointerAndTheLeftButton) {
  finger(SDL_FINGERDOWN, 4, 0.25f, 0.75f);
  finger(SDL_FINGERDOWN, 9, 0.9f, 0.1f);  // a second finger does not move the pointer
  frame();
  EXPECT_TRUE(input->getMouseButtonDown(0));
  EXPECT_EQ(input->pointerPosition(), Vec2(270, 585));
  finger(SDL_FINGERMOTION, 4, 0.5f, 0.5f);
  finger(SDL_FINGERUP, 9, 0.9f, 0.1f);
  frame();
  EXPECT_TRUE(input->getMouseButton(0));
  EXPECT_EQ(input->pointerPosition(), Vec2(540, 1170));
  finger(SDL_FINGERUP, 4, 0.5f, 0.5f);
  frame();
  EXPECT_TRUE(input->getMouseButtonUp(0));
  // The mouse copy SDL makes of a touch is not counted twice.
  SDL_Event copy{};
  copy.type = SDL_MOUSEBUTTONDOWN;
  copy.button.which = SDL_TOUCH_MOUSEID;
  copy.button.button = SDL_BUTTON_LEFT;
  sdl->handle(copy);
  frame();
  EXPECT_FALSE(input->getMouseButton(0));
}

TEST_F(SdlInputTest, PadStickDrivesTheAxesPastItsDeadZone) {
  axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
  frame();
  EXPECT_EQ(input->getAxis("Horizontal"), 0.0f);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  frame();
  EXPECT_FLOAT_EQ(input->getAxis("Horizontal"), 1.0f);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  axis(SDL_CONTROLLER_AXIS_LEFTY, -32767);  // pushed away: up
  frame();
  EXPECT_NEAR(input->getAxis("Vertical"), 1.0f, 1e-4f);
  EXPECT_EQ(input->getAxis("Horizontal"), 0.0f);
}

// Touches by id in listing order, as "id:phase@x,y" (screen pixels).
std::string listing(const Input& in) {
  std::string out;
  for (std::size_t i = 0; i < in.touchCount(); ++i) {
    const Touch& t = in.touch(i);
    if (!out.empty()) out += " ";
    out += std::to_string(t.id) + ":" + touchPhaseName(t.phase) + "@" +
           std::to_string(static_cast<int>(t.position.x)) + "," +
           std::to_string(static_cast<int>(t.position.y));
  }
  return out;
}

TEST_F(SdlInputTest, EveryFingerIsAPointerOfItsOwnAndTheFirstIsThePrimaryOne) {
  finger(SDL_FINGERDOWN, 4, 0.25f, 0.75f);
  finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f);
  frame();
  EXPECT_EQ(listing(*input), "0:began@270,585 1:began@540,1170");
  finger(SDL_FINGERMOTION, 9, 0.75f, 0.5f);
  frame();
  EXPECT_EQ(listing(*input), "0:stationary@270,585 1:moved@810,1170");
  EXPECT_EQ(input->pointerPosition(), Vec2(270, 585)) << "the second finger is not the primary";
  finger(SDL_FINGERUP, 4, 0.25f, 0.75f);
  frame();
  EXPECT_EQ(listing(*input), "0:ended@270,585 1:stationary@810,1170");
  EXPECT_TRUE(input->getMouseButtonUp(0));
  // With the primary free, the next finger takes it, and a later one the smallest free id.
  finger(SDL_FINGERDOWN, 12, 0.5f, 0.25f);
  finger(SDL_FINGERDOWN, 13, 0.5f, 0.25f);
  frame();
  EXPECT_EQ(listing(*input), "1:stationary@810,1170 0:began@540,1755 2:began@540,1755");
  EXPECT_TRUE(input->getMouseButtonDown(0));
  // Fingers of another touch device with the same finger number are other fingers.
  SDL_Event other{};
  other.type = SDL_FINGERDOWN;
  other.tfinger.touchId = 2;
  other.tfinger.fingerId = 9;
  sdl->handle(other);
  finger(SDL_FINGERUP, 9, 0.75f, 0.5f);
  finger(SDL_FINGERUP, 77, 0.1f, 0.1f);  // never seen going down: nothing
  frame();
  EXPECT_EQ(listing(*input), "1:ended@810,1170 0:stationary@540,1755 2:stationary@540,1755 3:began@0,2340");
}

TEST_F(SdlInputTest, CopiesSdlMakesOfFingersAndOfTheMouseAreNotCountedTwice) {
  auto mouseCopy = [&](Uint32 type, int x, int y) {
    SDL_Event ev{};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
      ev.motion.which = SDL_TOUCH_MOUSEID;
      ev.motion.x = x;
      ev.motion.y = y;
      ev.motion.xrel = 50;
    } else {
      ev.button.which = SDL_TOUCH_MOUSEID;
      ev.button.button = SDL_BUTTON_LEFT;
      ev.button.x = x;
      ev.button.y = y;
    }
    EXPECT_TRUE(sdl->handle(ev));
  };
  auto touchCopy = [&](Uint32 type, float x, float y) {
    SDL_Event ev{};
    ev.type = type;
    ev.tfinger.touchId = SDL_MOUSE_TOUCHID;
    ev.tfinger.x = x;
    ev.tfinger.y = y;
    EXPECT_TRUE(sdl->handle(ev));
  };
  // A finger, with the mouse events SDL sends along for it.
  finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
  mouseCopy(SDL_MOUSEMOTION, 270, 585);
  mouseCopy(SDL_MOUSEBUTTONDOWN, 270, 585);
  frame();
  EXPECT_EQ(listing(*input), "0:began@540,1170");
  EXPECT_EQ(input->getAxis("Mouse X"), 0.0f);
  finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
  mouseCopy(SDL_MOUSEBUTTONUP, 270, 585);
  frame();
  EXPECT_EQ(listing(*input), "0:ended@540,1170");
  frame();
  // The mouse, with touches made up from it.
  button(SDL_BUTTON_LEFT, true, 100, 170);
  touchCopy(SDL_FINGERDOWN, 0.2f, 0.2f);
  frame();
  EXPECT_EQ(listing(*input), "0:began@200,2000");
  touchCopy(SDL_FINGERMOTION, 0.9f, 0.9f);
  touchCopy(SDL_FINGERUP, 0.9f, 0.9f);
  button(SDL_BUTTON_LEFT, false, 100, 170);
  frame();
  EXPECT_EQ(listing(*input), "0:ended@200,2000");
}

TEST_F(SdlInputTest, TheMouseBesideAFingerPressesAPointerOfItsOwn) {
  finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
  frame();
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 10;
  move.motion.y = 10;
  move.motion.xrel = 3;
  sdl->handle(move);
  button(SDL_BUTTON_LEFT, true, 100, 170);
  frame();
  EXPECT_EQ(listing(*input), "0:stationary@540,1170 1:began@200,2000");
  EXPECT_EQ(input->pointerPosition(), Vec2(540, 1170)) << "the finger keeps the primary pointer";
  EXPECT_FLOAT_EQ(input->getAxis("Mouse X"), 3 * 2 * SdlInput::kMouseAxisScale) << "motion still turns";
  move.motion.x = 50;
  sdl->handle(move);
  finger(SDL_FINGERUP, 5, 0.5f, 0.5f);
  frame();
  EXPECT_EQ(listing(*input), "0:ended@540,1170 1:moved@100,2320");
  button(SDL_BUTTON_LEFT, false, 50, 10);
  frame();
  EXPECT_EQ(listing(*input), "1:ended@100,2320");
  EXPECT_FALSE(input->getMouseButtonDown(0));
  EXPECT_FALSE(input->getMouseButtonUp(0)) << "the left button was never the primary's";
  // And a finger beside a held mouse button is a pointer of its own.
  button(SDL_BUTTON_LEFT, true, 100, 170);
  finger(SDL_FINGERDOWN, 6, 0.5f, 0.5f);
  frame();
  EXPECT_EQ(listing(*input), "0:began@200,2000 1:began@540,1170");
}

TEST_F(SdlInputTest, LosingTheWindowCancelsTheFingersOnIt) {
  finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
  finger(SDL_FINGERDOWN, 6, 0.25f, 0.5f);
  frame();
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_FALSE(sdl->handle(lost));
  frame();
  EXPECT_EQ(listing(*input), "0:cancelled@540,1170 1:cancelled@270,1170");
  finger(SDL_FINGERUP, 5, 0.5f, 0.5f);  // the lift that came later
  frame();
  EXPECT_EQ(listing(*input), "");
}

}  // namespace
}  // namespace engine
