// Agents on the crowd: routing around walls, arriving, speed and turning limits, stopping,
// switching off, and the same run twice giving the same result.
#include "engine/nav/NavAgent.h"

#include <cmath>

#include <gtest/gtest.h>

#include "NavFixture.h"

namespace engine::test {
namespace {

// Runs agents through whole engine frames and checks where they end up, how fast they move and
// turn, and what they report. The usual course is to build a floor, often with a wall across its
// middle, place an agent, set a destination and step until it has arrived or a frame cap is
// reached. The stepping helper asks its condition before each step, so the lambdas passed to it
// double as per-frame probes that record speed, turning or contact. Speeds are taken on the x-z
// plane, so height plays no part in them.
float planar(const Vec3& v) {
  return std::sqrt(v.x * v.x + v.z * v.z);
}

// The wall covers x -0.5 to 0.5 and z -4 to 4 of the 20 x 20 floor. A walk from x = -5 to 5 near z
// = 0 has to go round one end, while a walk along z = 5 passes the wall in a straight line. Tests
// pick their start by which of the two they need.
class AgentWorld : public NavFixture {
 protected:
  AgentWorld() {
    floor();
    wall({0, 1, 0}, {1, 2, 8});
  }
  // True when (x, z) lies within `margin` of the wall's footprint.
  static bool nearWall(const Vec3& p, float margin) {
    // 0.5 and 4 are half the wall's width and length; the margin widens that rectangle on every
    // side.
    return std::fabs(p.x) < 0.5f + margin && std::fabs(p.z) < 4.0f + margin;
  }
};

class StoppingDistance : public AgentWorld, public ::testing::WithParamInterface<float> {};

TEST_P(StoppingDistance, AgentRoutesAroundTheWallAndArrivesWithinTheStoppingDistance) {
  NavAgent& agent = agentAt({-5, 0, 0});
  agent.stoppingDistance = GetParam();
  const Vec3 goal(5, 0, 1);
  ASSERT_TRUE(agent.setDestination(goal));
  bool touchedWall = false;
  const int took = stepUntil([&] {
    // The flag keeps a contact from any frame, so a clipped corner midway fails the test even when
    // the agent ends up in the right place.
    touchedWall = touchedWall || nearWall(agent.object().transform().position(), 0.25f);
    return agent.hasArrived();
  });
  // stepUntil returns its cap of 1200 frames, 20 seconds, when the condition never held, so a
  // smaller number means arrival.
  ASSERT_LT(took, 1200) << "never arrived; at " << agent.object().transform().position().x;
  EXPECT_FALSE(touchedWall);
  const Vec3 at = agent.object().transform().position();
  EXPECT_LE(planar(at - goal), GetParam() + 1e-3f);
  EXPECT_LE(agent.remainingDistance(), GetParam() + 1e-3f);
  // For 1.5 the two bounds leave 1.45 to 1.501. For a stopping distance of 0 this bound is -0.05
  // and holds by itself.
  EXPECT_GE(planar(at - goal), GetParam() - 0.05f) << "it stops at the stopping distance, not closer";
  frames(30);
  EXPECT_TRUE(isZero(agent.velocity())) << "at rest after arriving";
}

INSTANTIATE_TEST_SUITE_P(Distances, StoppingDistance, ::testing::Values(0.0f, 0.5f, 1.5f));

TEST_F(AgentWorld, WithoutStoppingDistanceTheAgentComesToRestExactlyOnTheDestination) {
  NavAgent& agent = agentAt({-5, 0, -2});
  const Vec3 goal(4.25f, 0.0f, 2.75f);
  agent.setDestination(goal);
  ASSERT_LT(stepUntil([&] { return agent.hasArrived(); }), 1200);
  // The floor's top is y = 0; the agent stands on it, not on the voxel grid's rounding.
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), goal))
      << agent.object().transform().position().x << " " << agent.object().transform().position().y << " "
      << agent.object().transform().position().z;
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
}

// Speeding up, cruising and braking at the agent's rates, with no creeping over the last stretch.
TEST_F(NavFixture, ArrivalTakesNoLongerThanSpeedingUpCruisingAndBraking) {
  floor();
  NavAgent& agent = agentAt({-5, 0, 0});
  agent.setDestination({5, 0, 0});
  const int took = stepUntil([&] { return agent.hasArrived(); });
  // Speeding up from rest and braking to rest each cost speed / (2 * acceleration) more than
  // cruising over the same ground, together speed / acceleration. With speed 2 and acceleration 4,
  // say, that is 10 / 2 + 2 / 4 = 5.5 seconds, or 330 frames; the check allows three more.
  const float seconds = 10.0f / agent.speed + agent.speed / agent.acceleration;
  EXPECT_LE(took, static_cast<int>(seconds / kDt) + 3);
  EXPECT_GE(took, static_cast<int>(10.0f / agent.speed / kDt)) << "not faster than its speed allows";
}

// Callers that steer every frame (a chase, a walker) set the same destination again and again.
TEST_F(NavFixture, SettingTheSameDestinationEveryFrameStillArrivesExactlyAndInTime) {
  floor();
  NavAgent& agent = agentAt({-5, 0, 0});
  const int took = stepUntil([&] {
    // Set before every arrival check, so a repeated call that restarted the speeding up or cleared
    // the arrival would overrun the time bound below.
    agent.setDestination({5, 0, 0});
    return agent.hasArrived();
  });
  EXPECT_LE(took, static_cast<int>((10.0f / agent.speed + agent.speed / agent.acceleration) / kDt) + 3);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), Vec3(5, 0, 0)));
  EXPECT_EQ(agent.destination(), Vec3(5, 0, 0));
}

TEST_F(NavFixture, AGoalNudgedAfterArrivalIsWalkedToStraightOn) {
  floor();
  NavAgent& agent = agentAt({-5, 0, 0});
  agent.setDestination({5, 0, 0});
  ASSERT_LT(stepUntil([&] { return agent.hasArrived(); }), 1200);
  agent.setDestination({5.2f, 0, 0.1f});
  // No frame has run since the new goal was set, so setDestination itself has to end the arrived
  // state.
  EXPECT_FALSE(agent.hasArrived());
  ASSERT_LT(stepUntil([&] { return agent.hasArrived(); }), 60);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), Vec3(5.2f, 0, 0.1f)));
}

// The chase: the goal given first lies below the floor, off by (1, 1, 1), then is exact.
TEST_F(NavFixture, AGoalBelowTheFloorIsTakenAtTheFloorAndTheDestinationReadsAsGiven) {
  floor();
  NavAgent& agent = agentAt({-5, 0, 0});
  // Vec3(1) fills all three components, so the goal is (3, -1, 1), one unit under the floor's top.
  // The call still succeeds, and destination() returns the point as given, not the one on the
  // mesh.
  ASSERT_TRUE(agent.setDestination(Vec3(4, 0, 2) - Vec3(1)));
  EXPECT_EQ(agent.destination(), Vec3(3, -1, 1));
  frames(1);
  const int took = stepUntil([&] {
    agent.setDestination({4, 0, 2});
    return agent.hasArrived();
  });
  ASSERT_LT(took, 1200);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), Vec3(4, 0, 2)));
}

TEST_F(AgentWorld, SpeedNeverExceedsTheAgentsSpeedAndStartsFromRest) {
  NavAgent& agent = agentAt({-5, 0, 0});
  agent.speed = 2.0f;
  agent.acceleration = 6.0f;
  agent.setDestination({5, 0, 0});
  Vec3 last = agent.object().transform().position();
  float fastest = 0.0f;
  int frame = 0;
  stepUntil([&] {
    const Vec3 now = agent.object().transform().position();
    const float moved = planar(now - last) / kDt;
    // The probe first runs before any step, when nothing has moved; its second run, frame 1, sees
    // the first step. From rest that step may reach 6 / 60 = 0.1 units per second.
    if (frame == 1) {
      EXPECT_LE(moved, 6.0f * kDt + 1e-3f) << "the first step is limited by acceleration";
    }
    fastest = std::max(fastest, moved);
    last = now;
    ++frame;
    return agent.hasArrived();
  });
  EXPECT_LE(fastest, 2.0f * 1.001f);
  EXPECT_GT(fastest, 2.0f * 0.95f) << "it does reach its speed on the long legs";
}

TEST_F(AgentWorld, TurningTowardTheMotionIsLimitedByTheAngularSpeed) {
  NavAgent& agent = agentAt({-5, 0, 0});
  agent.angularSpeed = 90.0f;
  // Starting far off the direction of travel makes the turn long enough to run at the full rate.
  agent.object().transform().setEulerAngles({0, 180, 0});  // facing away from the goal
  agent.setDestination({5, 0, 3});
  Quat last = agent.object().transform().rotation();
  float largest = 0.0f;
  stepUntil([&] {
    const Quat now = agent.object().transform().rotation();
    largest = std::max(largest, angleBetween(last, now));
    last = now;
    return agent.hasArrived();
  });
  // 90 degrees a second is 1.5 degrees a frame. No frame may exceed that, and at least one has to
  // turn by more than 1.35.
  EXPECT_LE(largest, 90.0f * kDt + 1e-3f);
  EXPECT_GT(largest, 90.0f * kDt * 0.9f) << "it does turn at its rate";
}

enum class SwitchOff { DeactivateObject, DisableComponent };

class AgentSwitchedOff : public AgentWorld, public ::testing::WithParamInterface<SwitchOff> {
 protected:
  // Takes the agent out through its object or through the component alone, and brings it back the
  // same way when `off` is false. The test expects the same behaviour from both.
  void switchOff(NavAgent& a, bool off) {
    if (GetParam() == SwitchOff::DeactivateObject) {
      a.object().setActive(!off);
    } else {
      a.setEnabled(!off);
    }
  }
};

TEST_P(AgentSwitchedOff, StopsWhereItIsAndComesBackWithoutARoute) {
  NavAgent& agent = agentAt({-5, 0, 5});
  agent.setDestination({5, 0, 5});
  frames(40);
  const Vec3 stoppedAt = agent.object().transform().position();
  // Without this an agent that never set off would pass the standstill checks below.
  ASSERT_GT(stoppedAt.x, -4.5f) << "it was walking";
  switchOff(agent, true);
  EXPECT_FALSE(agent.isActiveAndEnabled());
  frames(30);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), stoppedAt));
  // Emptied so that the message looked for below can only come from the refused call.
  engine.log().clearCapture();
  EXPECT_FALSE(agent.setDestination({0, 0, 5}));
  EXPECT_TRUE(engine.log().contains("NavAgent on 'Agent': setDestination needs an active and enabled agent"));

  switchOff(agent, false);
  // Neither the old route nor the destination refused while switched off comes back; the agent
  // stands until setDestination is called again.
  EXPECT_FALSE(agent.hasPath());
  frames(30);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), stoppedAt)) << "no route, no motion";
  EXPECT_TRUE(agent.setDestination({5, 0, 5}));
  EXPECT_LT(stepUntil([&] { return agent.hasArrived(); }), 1200);
}

INSTANTIATE_TEST_SUITE_P(Ways, AgentSwitchedOff,
                         ::testing::Values(SwitchOff::DeactivateObject, SwitchOff::DisableComponent));

TEST_F(AgentWorld, IsStoppedBrakesAndHoldsThenWalksOnToTheSameDestination) {
  NavAgent& agent = agentAt({-5, 0, 5});
  agent.acceleration = 10.0f;
  agent.setDestination({5, 0, 5});
  frames(40);
  agent.isStopped = true;
  float lastSpeed = planar(agent.velocity());
  // Each frame's speed has to lie between the last one and the last one less 10 / 60, about 0.167:
  // never speeding up, never stopping dead. Sixty frames can shed up to 10 units per second.
  for (int i = 0; i < 60; ++i) {
    frames(1);
    const float speed = planar(agent.velocity());
    EXPECT_LE(speed, lastSpeed + 1e-4f) << "braking, frame " << i;
    EXPECT_GE(speed, lastSpeed - 10.0f * kDt - 1e-3f) << "at most the acceleration";
    lastSpeed = speed;
  }
  EXPECT_TRUE(isZero(agent.velocity()));
  const Vec3 heldAt = agent.object().transform().position();
  frames(20);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), heldAt));
  // Standing still on request is not arrival; the destination is kept, and clearing isStopped
  // below resumes the walk without a new call.
  EXPECT_FALSE(agent.hasArrived());

  agent.isStopped = false;
  ASSERT_LT(stepUntil([&] { return agent.hasArrived(); }), 1200);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), Vec3(5, 0, 5)));
}

TEST_F(AgentWorld, SpeedZeroBringsTheAgentToRest) {
  NavAgent& agent = agentAt({-5, 0, 5});
  agent.setDestination({5, 0, 5});
  frames(30);
  agent.speed = 0.0f;
  frames(60);
  EXPECT_TRUE(isZero(agent.velocity()));
  // Coming to rest away from the goal must not count as having arrived.
  EXPECT_FALSE(agent.hasArrived());
}

TEST_F(AgentWorld, AnObjectMovedByCodeTakesItsAgentAlong) {
  NavAgent& agent = agentAt({-5, 0, 5});
  agent.setDestination({5, 0, 5});
  frames(10);
  // Written straight to the transform, past the agent. The agent has to take this as its new place
  // and keep its destination, rather than put the object back where it was.
  agent.object().transform().setPosition({3, 0, -6});
  frames(1);
  EXPECT_LT(planar(agent.object().transform().position() - Vec3(3, 0, -6)), 0.2f)
      << "it walks on from where the code put it";
  ASSERT_LT(stepUntil([&] { return agent.hasArrived(); }), 1200);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), Vec3(5, 0, 5)));
}

TEST_F(AgentWorld, WarpPlacesTheAgentAtOnceAndDropsItsRoute) {
  NavAgent& agent = agentAt({-5, 0, 5});
  agent.setDestination({5, 0, 5});
  frames(10);
  ASSERT_TRUE(agent.warp({2, 0, -3}));
  // Checked before any frame runs: warp moves the object itself. Unlike a position set by code, it
  // also drops the route, so the frames below must not move the agent.
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), Vec3(2, 0, -3)));
  EXPECT_FALSE(agent.hasPath());
  frames(20);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), Vec3(2, 0, -3)));
}

TEST_F(AgentWorld, ADestinationFarFromTheMeshIsRefusedWithAWarning) {
  NavAgent& agent = agentAt({-5, 0, 5});
  // The floor ends at 10 on both axes, so this point lies 30 units beyond it each way.
  EXPECT_FALSE(agent.setDestination({40, 0, 40}));
  EXPECT_TRUE(
      engine.log().contains("NavAgent on 'Agent': destination (40, 0, 40) is not near the navigation mesh"));
}

TEST_F(AgentWorld, AnUnreachablePlaceIsWalkedTowardAsFarAsTheMeshGoes) {
  // A closed pen around (6, 0, 6): its inside is mesh, but no route leads in.
  wall({6, 1, 4.5f}, {4, 2, 0.5f});
  wall({6, 1, 7.5f}, {4, 2, 0.5f});
  // The side walls run from z 4.25 to 7.75, the outer edges of the two long walls, so the corners
  // close. Inside remain 3 by 2.5 units of floor.
  wall({4.25f, 1, 6}, {0.5f, 2, 3.5f});
  wall({7.75f, 1, 6}, {0.5f, 2, 3.5f});
  NavAgent& agent = agentAt({-5, 0, 6});
  // A route that only leads part of the way still counts as success here; pathPartial tells the
  // difference, and hasArrived turns true at the end of the partial route.
  ASSERT_TRUE(agent.setDestination({6, 0, 6}));
  ASSERT_LT(stepUntil([&] { return agent.hasArrived(); }), 1500);
  EXPECT_TRUE(agent.pathPartial());
  // The nearest outer face of the pen is 1.75 from its centre (7.75 - 6), so an agent left outside
  // is further off than 1.5.
  EXPECT_GT(planar(agent.object().transform().position() - Vec3(6, 0, 6)), 1.5f);
}

TEST_F(AgentWorld, TimeScaleZeroFreezesAgents) {
  NavAgent& agent = agentAt({-5, 0, 5});
  agent.setDestination({5, 0, 5});
  frames(20);
  engine.time().setTimeScale(0.0f);
  const Vec3 at = agent.object().transform().position();
  frames(30);
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), at));
}

TEST_F(NavFixture, AnAgentWaitsForTheMeshAndWalksOnceTheFloorAppears) {
  NavAgent& agent = agentAt({-3, 0, 0});
  // False means there is no route yet, but the destination is kept: the agent walks to it once a
  // floor exists, with no second call.
  EXPECT_FALSE(agent.setDestination({3, 0, 0}));
  EXPECT_TRUE(engine.log().contains("navigation mesh: the geometry is empty"));
  floor();
  ASSERT_LT(stepUntil([&] { return agent.hasArrived(); }), 1200) << "the kept destination is walked to";
  EXPECT_TRUE(nearlyEqual(agent.object().transform().position(), Vec3(3, 0, 0)));
}

TEST_F(NavFixture, AnAgentWithoutANavigationSystemSaysSo) {
  // The fixture's engine already has a navigation system, so this test needs one of its own.
  // Capturing starts before the component is added because the message is expected right after
  // that.
  Engine bare;
  bare.log().setConsole(false);
  bare.log().startCapture();
  SceneObject& o = bare.createObject("Walker");
  NavAgent& agent = o.addComponent<NavAgent>();
  EXPECT_TRUE(bare.log().contains("NavAgent on 'Walker': no navigation system is installed"));
  EXPECT_FALSE(agent.setDestination({1, 0, 0}));
  bare.step(kFrame);
}

// Two engines fed the same scene give the same positions, frame for frame.
TEST(NavDeterminism, TheSameRunGivesTheSamePositions) {
  auto run = [] {
    Engine e;
    e.log().setConsole(false);
    e.emplaceService<NavMeshSystem>();
    SceneObject& f = e.createObject("Floor");
    f.transform().setPosition({0, -0.5f, 0});
    f.addComponent<NavMeshSurface>().size = {20, 1, 20};
    SceneObject& w = e.createObject("Wall");
    w.transform().setPosition({0, 1, 0});
    w.addComponent<NavMeshObstacle>().size = {1, 2, 8};
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 4; ++i) {
      SceneObject& o = e.createObject("A" + std::to_string(i));
      o.transform().setPosition({-5.0f + static_cast<float>(i) * 0.3f, 0, static_cast<float>(i) - 1.5f});
      agents.push_back(&o.addComponent<NavAgent>());
    }
    // Goals mirror the starts: agent 0 goes from z -1.5 to 1.5 and agent 3 from 1.5 to -1.5. Their
    // ways cross, so the comparison also covers agents meeting one another.
    for (std::size_t i = 0; i < agents.size(); ++i)
      agents[i]->setDestination({5, 0, 1.5f - static_cast<float>(i)});
    std::vector<Vec3> trace;
    for (int frame = 0; frame < 300; ++frame) {
      e.step(1.0 / 60.0);
      for (auto* a : agents) trace.push_back(a->object().transform().position());
    }
    return trace;
  };
  const auto first = run();
  const auto second = run();
  ASSERT_EQ(first.size(), second.size());
  // Compared exactly, with no tolerance. Samples run agent by agent within a frame, four to a
  // frame, so sample 402 is agent 2 in frame 100, both counted from 0.
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "sample " << i;
}

TEST_F(AgentWorld, ADumpShowsTheDestinationWhileThereIsAPath) {
  NavAgent& agent = agentAt({-5, 0, -2});
  // Confirms that the type registered a dump hook before the method is called directly.
  ASSERT_TRUE(agent.type().dumpState);
  EXPECT_EQ(agent.dumpState({}), Json::parse(R"({"hasPath": false, "destination": null, "arrived": false,
                                                  "partial": false})"));
  agent.setDestination({-4.0f, 0.0f, -2.5f});
  frames(1);
  EXPECT_EQ(agent.dumpState({})["destination"], Json::parse("[-4.0, 0.0, -2.5]"));
  EXPECT_EQ(agent.dumpState({})["hasPath"], true);
  ASSERT_LT(stepUntil([&] { return agent.hasArrived(); }), 1200);
  EXPECT_EQ(agent.dumpState({})["arrived"], true);
  agent.resetPath();
  // resetPath drops the destination, so the dump goes back to null.
  EXPECT_EQ(agent.dumpState({})["destination"], nullptr);
}

}  // namespace
}  // namespace engine::test
