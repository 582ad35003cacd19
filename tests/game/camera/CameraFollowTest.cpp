// The follow camera: the start preview, following with its offsets, the timed moves to markers
// and how they hold the joystick, all on a small scene stepped at 60 frames a second.
#include "game/camera/CameraFollow.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/store/MemoryStore.h"
#include "game/GameTypes.h"
#include "game/gameplay/GameplayScript_Handler.h"

namespace game {
namespace {

using engine::Quat;
using engine::Vec3;

// Steps a small level scene frame by frame and checks where the follow camera stands, what it
// targets and whether the joystick is shown. Tests set the camera's fields first, then call start,
// which activates the scene and runs frame 1, and from there count frames as sixtieths of a
// second. Previews and timed moves run on scaled game time, so they freeze at time scale zero,
// while following advances once per frame regardless. Several of these can overlap, and many
// checks are about which one wins. The last tests call slerpPoints directly and need no scene.
constexpr double kFrame = 1.0 / 60.0;

void expectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The same rotation, whichever of its two quaternions each side holds.
bool sameRotation(const Quat& a, const Quat& b, float degrees = 0.01f) {
  return engine::angleBetween(a, b) < degrees;
}

class CameraFollowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
    // The game's types are registered before any of their components are added below.
    registerGameTypes(e.types());
    e.emplaceService<engine::Input>();
    // Registered under the ProgressStore interface, with an implementation that keeps progress in
    // memory.
    e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
    scene = &e.createScene("Level 3", 3);

    auto& level = make("Level0");
    level.setActive(false);
    level.addComponent<LevelModel_Handler>();
    auto& controllerObject = make("GameplayController");
    controller = &controllerObject.addComponent<GameplayScript_Handler>();
    controller->Levels.emplace_back(&level);
    player = &make("Player");
    player->transform().setPosition({2, 0, 3});
    enemy = &make("Enemy");
    enemy->transform().setPosition({-4, 0, 10});
    // The lists are filled before the scene starts, because the start preview shows the first
    // enemy.
    controller->players.emplace_back(player);
    controller->enemies.emplace_back(enemy);

    joystick = &make("Joystick");
    btn = &make("Button");
    top = &make("Top");
    top->transform().setPosition({0, 20, 0});
    top->transform().setEulerAngles({90, 0, 0});
    ground = &make("Ground");
    ground->transform().setPosition({0, 1, -3});
    ground->transform().setEulerAngles({10, 0, 0});
    def = &make("Default");
    // Only the rotation matters for this marker: PlayerFollow turns the camera to it at once.
    def->transform().setEulerAngles({50, 0, 0});

    cameraObject = &make("Camera");
    cameraObject->transform().setPosition({0, 8, -5.5f});
    camera = &cameraObject->addComponent<CameraFollow>();
    camera->Joystick = joystick;
    camera->btn = btn;
    camera->topPos = top;
    camera->groundpos = ground;
    camera->defPos = def;
    camera->player = player;
  }

  // Objects go into a scene that is not active until start, which is what lets a test change the
  // camera before its first frame.
  engine::SceneObject& make(const std::string& name) { return e.createObject(*scene, name); }
  void start() {
    e.activateScene(*scene);
    // The first frame is part of starting, so a test that then calls frames(n) stands at frame n +
    // 1.
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  Vec3 cameraPosition() const { return cameraObject->transform().position(); }
  Quat cameraRotation() const { return cameraObject->transform().rotation(); }

  engine::Engine e;
  engine::Scene* scene = nullptr;
  GameplayScript_Handler* controller = nullptr;
  engine::SceneObject *player = nullptr, *enemy = nullptr, *joystick = nullptr, *btn = nullptr,
                      *top = nullptr, *ground = nullptr, *def = nullptr, *cameraObject = nullptr;
  CameraFollow* camera = nullptr;
};

TEST_F(CameraFollowTest, TheLastCreatedCameraIsTheInstanceAndKeepsItsDefaultOffsets) {
  start();
  EXPECT_EQ(CameraFollow::instance.get(), camera);
  EXPECT_EQ(camera->distance, -5.5f);
  EXPECT_EQ(camera->hight, 8.0f);
}

TEST_F(CameraFollowTest, TheStartPreviewShowsTheFirstEnemyAfterHalfASecondAndThePlayerAfterTwo) {
  start();  // the preview starts in frame 1
  frames(29);
  EXPECT_EQ(camera->player.get(), player) << "frame 30 is 29/60 s after the start";
  // Frame 31 is 30/60 s after the preview began in frame 1, the first frame at which half a second
  // has passed. Both switches are checked one frame early and then on the frame itself.
  frames(1);
  EXPECT_EQ(camera->player.get(), enemy);
  frames(89);
  EXPECT_EQ(camera->player.get(), enemy) << "2 s after the start is frame 121";
  frames(1);
  EXPECT_EQ(camera->player.get(), player);
}

TEST_F(CameraFollowTest, TwoPreviewsBothCarryOutTheirSteps) {
  start();
  frames(120);  // the start preview is over
  auto& other = make("Other");
  auto& third = make("Third");
  camera->targetPos(&other);
  frames(15);
  camera->targetPos(&third);
  // Now 31 frames after the first call but only 16 after the second, so the first preview has
  // switched and the second has not.
  frames(16);
  EXPECT_EQ(camera->player.get(), &other);
  frames(15);
  EXPECT_EQ(camera->player.get(), &third) << "the earlier preview was not cancelled by the later one";
  // 126 frames after the first call, past its two seconds, and 111 after the second, which still
  // has its return ahead.
  frames(80);
  EXPECT_EQ(camera->player.get(), player) << "the first preview returned to the player";
  // Both previews end on the player, so the second return would be invisible. Another target is
  // set by hand to show it: 119 frames after the second call it still stands, and at 120 the
  // player is back.
  camera->player = &other;
  frames(8);
  EXPECT_EQ(camera->player.get(), &other);
  frames(1);
  EXPECT_EQ(camera->player.get(), player) << "and so does the second, 2 s after its own call";
}

TEST_F(CameraFollowTest, FollowingWithFactorOneSitsOnTheOffsetGoalEveryFrame) {
  camera->isFollowing = true;
  camera->smoothFactor = 1.0f;
  start();
  EXPECT_EQ(cameraPosition(), player->transform().position() + Vec3(0, 8, -5.5f));
  camera->distance = -3.0f;
  camera->hight = 5.0f;
  player->transform().setPosition({7, 0.5f, -2});
  frames(1);
  // The goal is the target plus (0, hight, distance): (7, 0.5 + 5, -2 - 3). Changed offsets count
  // from the next frame.
  EXPECT_EQ(cameraPosition(), Vec3(7, 5.5f, -5));
}

TEST_F(CameraFollowTest, FollowingWithFactorZeroNeverMoves) {
  camera->isFollowing = true;
  camera->smoothFactor = 0.0f;
  cameraObject->transform().setPosition({1, 2, 3});
  start();
  frames(10);
  EXPECT_EQ(cameraPosition(), Vec3(1, 2, 3));
}

TEST_F(CameraFollowTest, FollowingIsPerFrameAndGoesOnWhileTimeStandsStill) {
  camera->isFollowing = true;
  camera->smoothFactor = 0.5f;
  camera->lookAt = true;
  start();
  // With no game time passing, any movement must come from the frame itself and not from a time
  // difference.
  e.time().setTimeScale(0.0f);
  player->transform().setPosition({20, 0, 20});
  const Vec3 goal(20, 8, 14.5f);
  const float before = glm::distance(cameraPosition(), goal);
  frames(1);
  const float after = glm::distance(cameraPosition(), goal);
  // The limit is looser than the factor of 0.5 suggests, so the check does not demand a straight
  // blend that halves the distance exactly.
  EXPECT_LT(after, before * 0.75f);
  EXPECT_GT(after, 0.0f);
  // Facing the target, with world up.
  const Vec3 toTarget = glm::normalize(Vec3(20, 0, 20) - cameraPosition());
  expectNear(cameraObject->transform().forward(), toTarget);
  // A level right vector means the camera does not roll.
  EXPECT_NEAR(cameraObject->transform().right().y, 0.0f, 1e-5f);
}

TEST_F(CameraFollowTest, FollowingOffLeavesTheCameraWhereItIs) {
  camera->isFollowing = false;
  camera->smoothFactor = 1.0f;
  cameraObject->transform().setPosition({1, 2, 3});
  start();
  frames(5);
  EXPECT_EQ(cameraPosition(), Vec3(1, 2, 3));
}

TEST_F(CameraFollowTest, TheTopViewMoveIsLinearOverOneSecondAndHoldsTheJoystickAndButton) {
  camera->isFollowing = true;
  // With factor 1, following would snap the camera to its goal in a single frame, so any following
  // left on during or after the move would show up in the position checks.
  camera->smoothFactor = 1.0f;
  start();
  const Vec3 from = cameraPosition();
  const Quat fromRotation = cameraRotation();
  camera->SoundToggle();
  EXPECT_FALSE(camera->isFollowing) << "following stops in the call";
  EXPECT_FALSE(joystick->activeSelf());
  EXPECT_FALSE(btn->activeSelf());
  EXPECT_EQ(cameraPosition(), from) << "the first step is at elapsed 0";

  frames(30);  // the step of this frame is at 30/60 s into the move
  // The move goes from (2, 8, -2.5) to (0, 20, 0), so half way is (1, 14, -1.25).
  expectNear(cameraPosition(), from + (top->transform().position() - from) * 0.5f, 1e-3f);
  const Quat half = glm::normalize(glm::slerp(fromRotation, top->transform().rotation(), 0.5f));
  EXPECT_TRUE(sameRotation(cameraRotation(), half, 0.5f))
      << "a normalised blend is close to the arc at half way";
  frames(28);
  EXPECT_FALSE(joystick->activeSelf()) << "still inside the second";
  EXPECT_NE(cameraPosition(), top->transform().position());
  // 61 frames after the call, just past the full second; the check before it stood at 58.
  frames(3);
  EXPECT_TRUE(joystick->activeSelf());
  EXPECT_TRUE(btn->activeSelf());
  EXPECT_EQ(cameraPosition(), top->transform().position());
  EXPECT_TRUE(sameRotation(cameraRotation(), top->transform().rotation()));
  frames(5);
  EXPECT_EQ(cameraPosition(), top->transform().position()) << "following stays off";
}

TEST_F(CameraFollowTest, TheGroundViewMoveEndsOnTheGroundMarker) {
  camera->isFollowing = true;
  start();
  camera->gound();
  EXPECT_FALSE(camera->isFollowing);
  // Two frames more than the 60 a move lasts, so the camera has landed on the marker.
  frames(62);
  EXPECT_EQ(cameraPosition(), ground->transform().position());
  EXPECT_TRUE(sameRotation(cameraRotation(), ground->transform().rotation()));
}

TEST_F(CameraFollowTest, AMoveToAnyMarkerLeavesFollowingAsItIs) {
  camera->isFollowing = false;
  start();
  // Unlike SoundToggle and gound, this call does not switch following off; both starting states
  // are tried.
  camera->SetDefaultCameraPosition(ground);
  EXPECT_FALSE(camera->isFollowing);
  frames(62);
  EXPECT_EQ(cameraPosition(), ground->transform().position());

  camera->isFollowing = true;
  camera->smoothFactor = 0.0f;  // following that does not move shows the move's own values
  camera->SetDefaultCameraPosition(top);
  EXPECT_TRUE(camera->isFollowing);
  frames(62);
  EXPECT_EQ(cameraPosition(), top->transform().position());
}

TEST_F(CameraFollowTest, AMoveToWhereTheCameraIsStillHoldsTheJoystickForASecond) {
  start();
  cameraObject->transform().setPosition(top->transform().position());
  cameraObject->transform().setRotation(top->transform().rotation());
  // The length of a move does not depend on the distance: with nothing to travel, the joystick is
  // still hidden at 30 frames and back at 61.
  camera->SoundToggle();
  frames(30);
  EXPECT_FALSE(joystick->activeSelf());
  EXPECT_EQ(cameraPosition(), top->transform().position());
  frames(31);
  EXPECT_TRUE(joystick->activeSelf());
}

TEST_F(CameraFollowTest, MovesAndPreviewsFreezeAtTimeScaleZero) {
  start();
  camera->SoundToggle();
  frames(10);
  e.time().setTimeScale(0.0f);
  frames(1);  // shows the time the last running frame added
  const Vec3 frozenAt = cameraPosition();
  // Far more than the 60 frames of a move or the 30 before the preview's first switch, so either
  // would have happened had it run on real time.
  frames(200);
  EXPECT_EQ(cameraPosition(), frozenAt);
  EXPECT_FALSE(joystick->activeSelf());
  EXPECT_EQ(camera->player.get(), player) << "the start preview waits too";
  e.time().setTimeScale(1.0f);
  // Together with the 10 frames before the freeze this is more than a second of running time, so
  // the move can finish.
  frames(60);
  EXPECT_EQ(cameraPosition(), top->transform().position());
  EXPECT_TRUE(joystick->activeSelf());
}

TEST_F(CameraFollowTest, PlayerFollowDuringAMoveIsOverriddenUntilTheMoveEnds) {
  camera->smoothFactor = 0.1f;
  start();
  camera->SoundToggle();
  frames(30);
  camera->PlayerFollow();
  EXPECT_TRUE(camera->isFollowing);
  EXPECT_TRUE(sameRotation(cameraRotation(), def->transform().rotation())) << "the rotation jumps at once";
  EXPECT_FALSE(joystick->activeSelf());
  frames(1);
  EXPECT_FALSE(sameRotation(cameraRotation(), def->transform().rotation()))
      << "the running move has the last word each frame";

  // 62 frames after SoundToggle but only 32 after PlayerFollow, so it must be the move's end that
  // shows the joystick here.
  frames(31);  // the move has ended
  EXPECT_TRUE(joystick->activeSelf()) << "shown by the end of the move";
  EXPECT_TRUE(sameRotation(cameraRotation(), top->transform().rotation()));
  const Vec3 afterMove = cameraPosition();
  frames(10);
  EXPECT_NE(cameraPosition(), afterMove) << "following moves the camera from where the move left it";
  EXPECT_TRUE(sameRotation(cameraRotation(), top->transform().rotation()))
      << "without lookAt the rotation stays";

  // Hidden again by hand, otherwise PlayerFollow's own delayed showing could not be told from the
  // move's.
  joystick->setActive(false);
  frames(15);  // 57 frames after PlayerFollow
  EXPECT_FALSE(joystick->activeSelf());
  frames(5);
  EXPECT_TRUE(joystick->activeSelf()) << "PlayerFollow shows it again one second after its call";
}

TEST_F(CameraFollowTest, PlayerFollowHoldsTheJoystickForOneSecond) {
  start();
  camera->PlayerFollow();
  EXPECT_FALSE(joystick->activeSelf());
  // 58 frames is just short of the second and 61 just past it, which leaves a little room on
  // either side of frame 60.
  frames(58);
  EXPECT_FALSE(joystick->activeSelf());
  frames(3);
  EXPECT_TRUE(joystick->activeSelf());
}

struct SlerpCase {
  // Used unchanged as the test's name, so it may hold only letters, digits and underscores and
  // must be unique in the list.
  const char* what;
  Vec3 from, to;
  float t;
  Vec3 expected;
};
class SlerpPointsTest : public ::testing::TestWithParam<SlerpCase> {};

TEST_P(SlerpPointsTest, TurnsTheDirectionAndBlendsTheLength) {
  const SlerpCase& c = GetParam();
  // The direction turns by t of the angle while the length blends linearly. For the quarter turn,
  // half way is 45 degrees with length (2 + 4) / 2 = 3. Parallel vectors, or one of zero length,
  // have no usable turn and get a straight blend, and t is held to 0 to 1.
  expectNear(slerpPoints(c.from, c.to, c.t), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlerpPointsTest,
    ::testing::Values(SlerpCase{"quarter_turn_half_way",
                                {2, 0, 0},
                                {0, 0, 4},
                                0.5f,
                                Vec3(std::sqrt(0.5f), 0, std::sqrt(0.5f)) * 3.0f},
                      SlerpCase{"same_direction_is_a_blend", {1, 1, 0}, {3, 3, 0}, 0.25f, {1.5f, 1.5f, 0}},
                      SlerpCase{"factor_clamped_above", {1, 0, 0}, {0, 5, 0}, 2.0f, {0, 5, 0}},
                      SlerpCase{"factor_clamped_below", {1, 0, 0}, {0, 5, 0}, -1.0f, {1, 0, 0}},
                      SlerpCase{"from_the_origin_is_a_blend", {0, 0, 0}, {0, 4, 0}, 0.5f, {0, 2, 0}}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(SlerpPoints, OppositeDirectionsTurnThroughAPerpendicular) {
  // Opposite directions share no single plane to turn in, so any perpendicular is accepted: the
  // checks fix the length at 2 and z at 0 but leave x and y open. A plain blend would pass through
  // the origin and fail the length check.
  const Vec3 half = slerpPoints({0, 0, 2}, {0, 0, -2}, 0.5f);
  EXPECT_NEAR(glm::length(half), 2.0f, 1e-5f);
  EXPECT_NEAR(half.z, 0.0f, 1e-5f);
}

}  // namespace
}  // namespace game
