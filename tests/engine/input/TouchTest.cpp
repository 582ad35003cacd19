// Several pointers at once: each listed from its press to its lift with a phase per frame, the
// primary pointer shared with the mouse calls, taps within one frame, cancels, and the limit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class TouchTest : public ::testing::Test {
 protected:
  TouchTest() {
    e.log().setConsole(false);
    input = &e.emplaceService<Input>();
  }
  // The listing after one frame, as "id:phase@x,y" in order.
  std::vector<std::string> frame() {
    e.step(kFrame);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < input->touchCount(); ++i) {
      const Touch& t = input->touch(i);
      std::string s = std::to_string(t.id) + ":" + touchPhaseName(t.phase);
      if (t.began && t.phase != TouchPhase::Began) s += "+began";
      s += "@" + std::to_string(static_cast<int>(t.position.x)) + "," +
           std::to_string(static_cast<int>(t.position.y));
      out.push_back(s);
    }
    return out;
  }
  using L = std::vector<std::string>;

  Engine e;
  Input* input = nullptr;
};

TEST_F(TouchTest, EachPointerRunsThroughItsPhasesInTheOrderItWentDown) {
  input->queueTouch(3, TouchPhase::Began, {100, 200});
  EXPECT_EQ(frame(), (L{"3:began@100,200"}));
  input->queueTouch(7, TouchPhase::Began, {500, 600});
  EXPECT_EQ(frame(), (L{"3:stationary@100,200", "7:began@500,600"}));
  input->queueTouch(3, TouchPhase::Moved, {110, 190});
  input->queueTouch(3, TouchPhase::Moved, {130, 180});
  EXPECT_EQ(frame(), (L{"3:moved@130,180", "7:stationary@500,600"}));
  EXPECT_EQ(input->findTouch(3)->delta, Vec2(30, -20)) << "the whole frame's movement";
  EXPECT_EQ(input->findTouch(7)->delta, Vec2(0, 0));
  input->queueTouch(3, TouchPhase::Ended, {140, 180});
  EXPECT_EQ(frame(), (L{"3:ended@140,180", "7:stationary@500,600"}));
  input->queueTouch(3, TouchPhase::Moved, {999, 999});  // gone: ignored
  EXPECT_EQ(frame(), (L{"7:stationary@500,600"}));
  EXPECT_EQ(input->findTouch(3), nullptr);
  input->queueTouch(7, TouchPhase::Cancelled, {1, 1});
  EXPECT_EQ(frame(), (L{"7:cancelled@500,600"})) << "a cancel leaves it where it was";
  EXPECT_EQ(frame(), (L{}));
  // None of it touched the primary pointer.
  EXPECT_FALSE(input->pointerHeld());
  EXPECT_EQ(input->pointerPosition(), Vec2(0, 0));
}

TEST_F(TouchTest, ThePrimaryPointerIsTheMouseCallsAndTouchZeroAlike) {
  input->queuePointer({50, 60});
  EXPECT_EQ(frame(), (L{})) << "a hovering mouse is no press";
  input->queueMouseButton(0, true);
  EXPECT_EQ(frame(), (L{"0:began@50,60"}));
  input->queueMouseButton(1, true);  // other buttons are buttons, not pointers
  input->queuePointer({70, 60});
  EXPECT_EQ(frame(), (L{"0:moved@70,60"}));
  input->queueMouseButton(0, false);
  EXPECT_EQ(frame(), (L{"0:ended@70,60"}));
  EXPECT_TRUE(input->getMouseButtonUp(0));
  EXPECT_TRUE(input->getMouseButton(1));

  // Touch 0 drives the button and the position the mouse calls read.
  input->queueTouch(Input::kPrimaryPointer, TouchPhase::Began, {10, 20});
  EXPECT_EQ(frame(), (L{"0:began@10,20"}));
  EXPECT_TRUE(input->getMouseButtonDown(0));
  EXPECT_EQ(input->pointerPosition(), Vec2(10, 20));
  input->queueTouch(Input::kPrimaryPointer, TouchPhase::Moved, {15, 20});
  frame();
  EXPECT_TRUE(input->pointerHeld());
  EXPECT_EQ(input->pointerPosition(), Vec2(15, 20));
  input->queueTouch(Input::kPrimaryPointer, TouchPhase::Cancelled, {0, 0});
  EXPECT_EQ(frame(), (L{"0:cancelled@15,20"}));
  EXPECT_TRUE(input->getMouseButtonUp(0));
  EXPECT_EQ(input->pointerPosition(), Vec2(15, 20));
}

TEST_F(TouchTest, ATapBetweenTwoFramesIsListedOnceAsBegunAndEnded) {
  input->queueTouch(2, TouchPhase::Began, {1, 1});
  input->queueTouch(2, TouchPhase::Ended, {2, 2});
  EXPECT_EQ(frame(), (L{"2:ended+began@2,2"}));
  EXPECT_EQ(frame(), (L{}));
  // The mouse way, as scripts and the old single pointer did it.
  input->queuePointer({5, 5});
  input->queueMouseButton(0, true);
  input->queueMouseButton(0, false);
  EXPECT_EQ(frame(), (L{"0:ended+began@5,5"}));
  EXPECT_TRUE(input->getMouseButtonDown(0));
  EXPECT_TRUE(input->getMouseButtonUp(0));
  // Lifted and pressed again within a frame: still held, down anew.
  input->queueTouch(4, TouchPhase::Began, {1, 1});
  frame();
  input->queueTouch(4, TouchPhase::Ended, {1, 1});
  input->queueTouch(4, TouchPhase::Began, {8, 8});
  EXPECT_EQ(frame(), (L{"4:began@8,8"}));
  // A second press of a held pointer is a move.
  input->queueTouch(4, TouchPhase::Began, {9, 8});
  EXPECT_EQ(frame(), (L{"4:moved@9,8"}));
}

TEST_F(TouchTest, PressesBeyondTheLimitAreIgnoredUntilOneLifts) {
  for (int id = 1; id <= static_cast<int>(Input::kMaxTouches) + 1; ++id)
    input->queueTouch(id, TouchPhase::Began, {static_cast<float>(id), 0});
  frame();
  ASSERT_EQ(input->touchCount(), Input::kMaxTouches);
  EXPECT_EQ(input->findTouch(static_cast<int>(Input::kMaxTouches) + 1), nullptr);
  input->queueTouch(static_cast<int>(Input::kMaxTouches) + 1, TouchPhase::Ended, {0, 0});
  input->queueTouch(1, TouchPhase::Ended, {0, 0});
  frame();
  EXPECT_EQ(input->touchCount(), Input::kMaxTouches) << "the ignored one's lift changes nothing";
  input->queueTouch(42, TouchPhase::Began, {4, 2});
  input->queueTouch(-1, TouchPhase::Began, {4, 2});  // not an id
  frame();
  ASSERT_EQ(input->touchCount(), Input::kMaxTouches);
  EXPECT_EQ(input->touch(Input::kMaxTouches - 1).id, 42) << "the freed place, listed last";
}

}  // namespace
}  // namespace engine
