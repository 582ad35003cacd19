// The movement-animation companion: Speed and Direction from the agent's motion relative to its
// facing, and nothing written while it is switched off.
#include "engine/nav/MovementAnimation.h"

#include <gtest/gtest.h>

#include "NavFixture.h"
#include "engine/anim/AnimationController.h"

namespace engine::test {
namespace {

// Checks what MovementAnimation writes into an animator's Speed and Direction parameters while a
// NavAgent walks. The fixture puts agent, animator and companion on one object at (-5, 0, 0); a
// test then sets a destination, steps whole engine frames and reads the parameters back from the
// controller. The parameterised class reuses that setup with fixed facings, and the last test goes
// back to the plain fixture for a companion that lacks its partners.
class Companion : public NavFixture {
 protected:
  Companion() {
    floor();
    SceneObject& o = engine.createObject("Guard");
    o.transform().setPosition({-5, 0, 0});
    agent = &o.addComponent<NavAgent>();
    anim = &o.addComponent<AnimationController>();
    AnimatorControllerDef d;
    d.parameters = {{"Speed", AnimatorParameterType::Float, 0},
                    {"Direction", AnimatorParameterType::Float, 0}};
    d.states = {{"Move", 1.0f, 1.0f, true, {}}};
    anim->setController(AnimatorControllerAsset::create("Walker", d));
    move = &o.addComponent<MovementAnimation>();
  }
  NavAgent* agent = nullptr;
  AnimationController* anim = nullptr;
  MovementAnimation* move = nullptr;
};

TEST_F(Companion, SpeedIsTheAgentsGroundSpeedAndDirectionZeroWhenFacingTheMotion) {
  agent->setDestination({5, 0, 0});
  // Two seconds: the checks below need the agent done speeding up and turning, yet still short of
  // the goal ten units away.
  frames(120);
  const Vec3 v = agent->velocity();
  EXPECT_NEAR(anim->getFloat("Speed"), std::sqrt(v.x * v.x + v.z * v.z), 1e-5f);
  EXPECT_NEAR(anim->getFloat("Speed"), agent->speed, 0.05f);
  EXPECT_NEAR(anim->getFloat("Direction"), 0.0f, 0.02f) << "turned to face its way by now";
}

struct SideCase {
  float yaw;  // the figure's facing, degrees
  float direction;
};

class CompanionSides : public Companion, public ::testing::WithParamInterface<SideCase> {};

TEST_P(CompanionSides, DirectionIsTheSideOfTheMotionRelativeToTheFacing) {
  // With rotation updates off, the yaw set next holds for the whole walk.
  agent->updateRotation = false;
  agent->object().transform().setEulerAngles({0, GetParam().yaw, 0});
  agent->setDestination({5, 0, 0});  // along +X
  frames(30);
  EXPECT_NEAR(anim->getFloat("Direction"), GetParam().direction, 0.01f);
  EXPECT_GT(anim->getFloat("Speed"), 0.5f);
}

// The expected value is the signed angle from facing to motion over 180 degrees. Yaw 90 already
// faces +X and gives 0; yaw 45 leaves 45 degrees, so 45 / 180 = 0.25.
INSTANTIATE_TEST_SUITE_P(Facings, CompanionSides,
                         ::testing::Values(SideCase{90, 0.0f}, SideCase{0, 0.5f}, SideCase{180, -0.5f},
                                           SideCase{45, 0.25f}));

TEST_F(Companion, AtRestBothReadZeroAndSwitchedOffItWritesNothing) {
  frames(5);
  EXPECT_EQ(anim->getFloat("Speed"), 0.0f);
  EXPECT_EQ(anim->getFloat("Direction"), 0.0f);
  move->setEnabled(false);
  // The agent still gets a route, so a Speed left at 0 comes from the disabled companion, not from
  // standing still.
  agent->setDestination({5, 0, 0});
  frames(60);
  EXPECT_EQ(anim->getFloat("Speed"), 0.0f);
  move->setEnabled(true);
  frames(1);
  EXPECT_GT(anim->getFloat("Speed"), 0.0f);
}

TEST_F(NavFixture, ACompanionWithoutAgentOrAnimatorSaysSoOnce) {
  engine.createObject("Lonely").addComponent<MovementAnimation>();
  frames(3);
  const auto lines = engine.log().captured();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const LogLine& l) {
                            return l.text.find("MovementAnimation on 'Lonely'") != std::string::npos;
                          }),
            1);
}

}  // namespace
}  // namespace engine::test
