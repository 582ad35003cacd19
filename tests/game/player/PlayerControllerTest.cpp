// The player's walk from the joystick's axes: full speed for any deflection, no faster on a
// diagonal, a turn bounded per physics step, and standing still when time or the stick stop.
#include "game/player/PlayerController.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/anim/AnimationController.h"
#include "engine/anim/AnimatorControllerAsset.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/Joystick.h"

namespace game {
namespace {

using engine::Vec3;

// One physics step per frame.
constexpr double kFrame = 0.02;
// In units per second: one step of 0.02 s covers 0.07 units.
constexpr float kSpeed = 3.5f;
// In degrees per second: one step of 0.02 s may turn the player by at most 7.2 degrees.
constexpr float kRotationSpeed = 360.0f;

class PlayerControllerTest : public ::testing::Test {
 protected:
  // Builds a player without physics bodies. The animation controller goes on before the
  // PlayerController and declares the "speed" parameter that the tests read back. One frame then
  // passes, so each test starts with a player that has already been stepped.
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
    input = &e.emplaceService<engine::Input>();
    engine::AnimatorControllerDef def;
    def.parameters.push_back({"speed", engine::AnimatorParameterType::Float, 0.0f});
    def.states.push_back({"Idle", 0.0f, 1.0f, false, {}});
    playerObject = &e.createObject("Player");
    animation = &playerObject->addComponent<engine::AnimationController>();
    animation->setController(engine::AnimatorControllerAsset::create("Player", def));
    player = &playerObject->addComponent<PlayerController>();
    player->speed = kSpeed;
    player->rotationSpeed = kRotationSpeed;
    frames(1);
  }

  // The axes are only queued here. They take effect in a later engine step, so a test has to run
  // frames before it looks for movement.
  void stick(float h, float v) {
    input->queueDeviceAxis("Horizontal", h);
    input->queueDeviceAxis("Vertical", v);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  Vec3 position() const { return playerObject->transform().position(); }
  Vec3 forward() const { return playerObject->transform().forward(); }

  engine::Engine e;
  // The raw pointers borrow objects that the engine owns and stay usable only while e and those
  // objects live.
  engine::Input* input = nullptr;
  engine::SceneObject* playerObject = nullptr;
  engine::AnimationController* animation = nullptr;
  PlayerController* player = nullptr;
};

TEST_F(PlayerControllerTest, FindsTheAnimationControllerOnItsObject) {
  EXPECT_EQ(player->anim.get(), animation);
}

struct StickCase {
  const char* what;
  float h, v;
  Vec3 direction;  // zero: at rest
};
// Joins the player fixture with a table row, so each stick case runs on a newly built player.
class StickTest : public PlayerControllerTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickTest, AnyDeflectionWalksAtFullSpeedAlongWorldAxes) {
  const StickCase& c = GetParam();
  // A facing of 30 degrees matches none of the walking directions below, so a walk steered by the
  // facing would miss the expected position.
  playerObject->transform().setEulerAngles({0, 30, 0});  // the character's facing plays no part
  const Vec3 facing = forward();
  stick(c.h, c.v);
  const Vec3 before = position();
  frames(10);
  const Vec3 moved = position() - before;
  // 3.5 * 0.02 * 10 gives 0.7 units over the ten frames. On the full diagonal that is about 0.495
  // on x and on z, not 0.7 on both.
  const Vec3 expected = c.direction * (kSpeed * 0.02f * 10.0f);
  EXPECT_NEAR(moved.x, expected.x, 1e-4f);
  EXPECT_NEAR(moved.y, 0.0f, 1e-6f);
  EXPECT_NEAR(moved.z, expected.z, 1e-4f);
  const bool walking = c.direction != Vec3(0.0f);
  EXPECT_FLOAT_EQ(animation->getFloat("speed"), walking ? kSpeed : 0.0f);
  if (!walking) {
    EXPECT_NEAR(glm::distance(forward(), facing), 0.0f, 1e-6f) << "at rest the facing stays";
  }
}

// 1/sqrt(2), about 0.707 per axis, so that the diagonal direction has length 1.
const float kHalfRoot = std::sqrt(0.5f);
INSTANTIATE_TEST_SUITE_P(
    Cases, StickTest,
    ::testing::Values(StickCase{"at_rest", 0.0f, 0.0f, {0, 0, 0}},
                      StickCase{"within_the_dead_length", 0.000007f, 0.000007f, {0, 0, 0}},
                      StickCase{"just_past_the_dead_length", 0.00002f, 0.0f, {1, 0, 0}},
                      StickCase{"half_right", 0.5f, 0.0f, {1, 0, 0}},
                      StickCase{"full_diagonal", 1.0f, 1.0f, {kHalfRoot, 0, kHalfRoot}},
                      StickCase{"straight_down", 0.0f, -1.0f, {0, 0, -1}},
                      StickCase{"up_slightly_left", -0.1f, 0.3f, Vec3(-0.1f, 0, 0.3f) / std::sqrt(0.1f)}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(PlayerControllerTest, AFlippedStickWalksBackAtOnceWhileTheFacingTurnsAtItsRate) {
  stick(1, 0);
  // Twenty steps allow up to 144 degrees of turning, which is enough to end up facing +x before
  // the stick flips.
  frames(20);
  EXPECT_NEAR(glm::distance(forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
  stick(-1, 0);
  frames(1);  // the input step of this frame applies the new stick
  const Vec3 before = position();
  float lastAngle = engine::angleBetween(forward(), Vec3(-1, 0, 0));
  int steps = 0;
  // The limit of 100 steps ends the loop if the turn stalls; the step count checked afterwards
  // then fails.
  while (lastAngle > 0.05f && steps < 100) {
    frames(1);
    ++steps;
    const float angle = engine::angleBetween(forward(), Vec3(-1, 0, 0));
    EXPECT_LE(lastAngle - angle, kRotationSpeed * 0.02f + 1e-3f) << "step " << steps;
    EXPECT_NEAR(forward().y, 0.0f, 1e-5f) << "the turn stays about world up";
    lastAngle = angle;
  }
  // 180 degrees at 360 per second: half a second, 25 steps (one was in the frame that flipped).
  EXPECT_EQ(steps, 24);
  // The start position was taken after the flipping frame, so only the 24 counted steps matter: 24
  // * 0.07 = 1.68 units to the left, although the player was still facing right at first.
  EXPECT_NEAR(position().x - before.x, -kSpeed * 0.02f * static_cast<float>(steps), 1e-4f)
      << "the walk went left from the first step";
}

TEST_F(PlayerControllerTest, AtTimeScaleZeroThereIsNoWalkAndNoTurn) {
  // The stick is pushed, so only the time scale can be what holds the player. The comparisons
  // below are exact: not even a tiny drift is allowed.
  stick(0, 1);
  e.time().setTimeScale(0.0f);
  const Vec3 before = position();
  const Vec3 facing = forward();
  frames(10);
  EXPECT_EQ(position(), before);
  EXPECT_EQ(forward(), facing);
}

TEST_F(PlayerControllerTest, TheWalkFollowsTheFixedStepWhateverTheFrameRate) {
  stick(0, 1);
  // Lets the queued stick take effect before the start position is read.
  frames(1);
  const Vec3 before = position();
  for (int i = 0; i < 10; ++i) e.step(0.05);  // 0.5 s: 25 physics steps
  // 25 steps of 0.07 make 1.75 units. The tolerance is far below one step, so a single missed or
  // extra step would fail.
  EXPECT_NEAR(position().z - before.z, kSpeed * 0.5f, 1e-3f);
}

TEST_F(PlayerControllerTest, HidingTheJoystickObjectHoldsThePlayerOnATouchDevice) {
  // No device axis is queued in this test; the walk comes from the scripted joystick alone.
  input->setTouchOnly(true);
  auto& stickObject = e.createObject("Joystick");
  auto& joystick = stickObject.addComponent<engine::Joystick>();
  joystick.script({1.0f, 0.0f});
  frames(5);
  const Vec3 walking = position();
  EXPECT_GT(walking.x, 0.0f);
  stickObject.setActive(false);
  frames(5);
  EXPECT_NEAR(position().x, walking.x, 0.0f + kSpeed * 0.02f + 1e-5f)
      << "at most the step of the hiding frame";
  // Measured again after the hiding frame, so from here the position must stay exactly the same.
  const Vec3 held = position();
  frames(10);
  EXPECT_EQ(position(), held);
  EXPECT_FLOAT_EQ(animation->getFloat("speed"), 0.0f);
}

}  // namespace
}  // namespace game
