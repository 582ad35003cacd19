// Trigger contacts: enter, stay and exit per physics step on both objects, what a contact needs,
// and contacts that end because a side is deactivated, disabled or destroyed.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace engine::test {
namespace {

using Lines = std::vector<std::string>;

class Contacts : public PhysicsTest {
 protected:
  // The zone is a trigger without a Rigidbody, reaching from -1 to 1 on each axis, so contacts
  // depend on the other object bringing a body. Gravity is off to leave movement to the tests; the
  // falling test turns it back on.
  Contacts() {
    world->setGravity({0, 0, 0});
    BoxCollider& z = box("Zone", {0, 0, 0}, Vec3(2.0f));
    z.setTrigger(true);
    zone = &z.object();
    zoneLog = &zone->addComponent<ContactLog>();
  }
  // A kinematic ball moved by code; starts far outside the zone.
  SceneObject& ball(const std::string& name) {
    SceneObject& o = sphere(name, {-10, 0, 0}).object();
    o.addComponent<Rigidbody>().setKinematic(true);
    o.addComponent<ContactLog>();
    return o;
  }
  // The result of getComponent is dereferenced unchecked, so the object must carry a ContactLog.
  // Where it has two, the tests rely on getting the one added first.
  static ContactLog& logOf(SceneObject& o) { return *o.getComponent<ContactLog>(); }
  // Returns the physics steps at which the given line was logged, in log order, so a test can
  // check when a callback came and not just how often.
  static std::vector<int> stepsOf(const ContactLog& log, const std::string& what) {
    std::vector<int> out;
    for (const auto& e : log.entries)
      if (e.what == what) out.push_back(e.step);
    return out;
  }

  SceneObject* zone = nullptr;
  ContactLog* zoneLog = nullptr;
};

TEST_F(Contacts, EnterOnceStayEveryStepExitOnceOnBothObjects) {
  SceneObject& b = ball("Ball");
  steps(2);
  b.transform().setPosition({0.5f, 0, 0});
  steps(4);  // steps 3..6 inside
  b.transform().setPosition({10, 0, 0});
  steps(2);
  // The move after step 2 is noticed in step 3, which gives an enter and no stay. Steps 4 to 6
  // give the stays, step 7 the exit, and step 8 must add nothing.
  EXPECT_EQ(stepsOf(*zoneLog, "enter Ball"), std::vector<int>{3});
  EXPECT_EQ(stepsOf(*zoneLog, "stay Ball"), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(stepsOf(*zoneLog, "exit Ball"), std::vector<int>{7});
  EXPECT_EQ(logOf(b).lines(), (Lines{"enter Zone", "stay Zone", "stay Zone", "stay Zone", "exit Zone"}));
  EXPECT_EQ(world->contactCount(), 0u);
}

TEST_F(Contacts, TouchingTheSurfaceCountsAndAGapDoesNot) {
  SceneObject& b = ball("Ball");
  // The zone's face is at x = 1 and the ball's radius is 0.5, so they touch at a centre of 1.5.
  // The test tries 0.01 on either side of that.
  b.transform().setPosition({1.5f + 0.01f, 0, 0});
  steps(1);
  EXPECT_TRUE(zoneLog->entries.empty());
  b.transform().setPosition({1.5f - 0.01f, 0, 0});
  steps(1);
  EXPECT_EQ(zoneLog->lines(), Lines{"enter Ball"});
}

TEST_F(Contacts, DynamicBodyFallingThroughAZoneEntersAndLeavesOnce) {
  world->setGravity({0, -9.81f, 0});
  SceneObject& drop = sphere("Drop", {0, 3, 0}).object();
  drop.addComponent<Rigidbody>();
  steps(60);
  EXPECT_EQ(zoneLog->count("enter Drop"), 1);
  EXPECT_EQ(zoneLog->count("exit Drop"), 1);
  // The ball overlaps the zone from y = 1.5 down to -1.5, which takes it roughly 20 steps, so more
  // than 3 stays is a loose lower bound.
  EXPECT_GT(zoneLog->count("stay Drop"), 3);
  EXPECT_LT(drop.transform().position().y, -2.0f) << "a trigger does not hold anything up";
}

TEST_F(Contacts, AContactNeedsABodyOnOneSideAndCollidingLayers) {
  SceneObject& still = sphere("Still", {0.5f, 0, 0}).object();
  steps(2);
  EXPECT_TRUE(zoneLog->entries.empty()) << "two static colliders never touch";

  SceneObject& b = ball("Ball");
  b.setLayer(6);
  world->setLayerCollision(0, 6, false);
  b.transform().setPosition({0, 0, 0});
  steps(2);
  EXPECT_TRUE(zoneLog->entries.empty());
  // The ball has not moved since the last step: allowing the layer pair is enough for the next
  // step to start the contact.
  world->setLayerCollision(0, 6, true);
  steps(1);
  EXPECT_EQ(zoneLog->lines(), Lines{"enter Ball"});
  (void)still;
}

TEST_F(Contacts, SeveralCollidersOfOneObjectMakeOneContact) {
  SceneObject& b = ball("Ball");
  // Both the sphere and this box overlap the zone, but contacts are counted per pair of objects,
  // so one enter is expected.
  b.addComponent<BoxCollider>().setCenter({0.3f, 0, 0});
  b.transform().setPosition({0, 0, 0});
  steps(2);
  EXPECT_EQ(zoneLog->lines(), (Lines{"enter Ball", "stay Ball"}));
}

TEST_F(Contacts, EntersComeBeforeStaysAndStaysBeforeExitsEachInJoiningOrder) {
  SceneObject& a = ball("A");
  SceneObject& b = ball("B");
  a.transform().setPosition({0, 0, 0});
  b.transform().setPosition({0, 0.5f, 0});
  steps(1);
  EXPECT_EQ(zoneLog->lines(), (Lines{"enter A", "enter B"}));
  zoneLog->entries.clear();
  a.transform().setPosition({10, 0, 0});
  steps(1);
  // A joined first, yet its exit comes after B's stay: the kind of callback decides the order
  // before the joining order does.
  EXPECT_EQ(zoneLog->lines(), (Lines{"stay B", "exit A"}));
}

TEST_F(Contacts, DeactivatedSideEndsTheContactAndOnlyTheActiveSideHearsTheExit) {
  SceneObject& b = ball("Ball");
  b.transform().setPosition({0, 0, 0});
  steps(2);
  b.setActive(false);
  steps(1);
  EXPECT_EQ(zoneLog->lines(), (Lines{"enter Ball", "stay Ball", "exit Ball"}));
  // The ball was inactive when the contact ended, so its own log stops at the stay.
  EXPECT_EQ(logOf(b).lines(), (Lines{"enter Zone", "stay Zone"}));
  b.setActive(true);
  steps(1);
  EXPECT_EQ(zoneLog->count("enter Ball"), 2) << "coming back inside is a new contact";
}

TEST_F(Contacts, DisabledTriggerColliderEndsTheContactForBothSides) {
  SceneObject& b = ball("Ball");
  b.transform().setPosition({0, 0, 0});
  steps(1);
  // Just the collider goes away; both objects remain active, which is why both hear the exit. The
  // second step checks that it is not repeated.
  zone->getComponent<BoxCollider>()->setEnabled(false);
  steps(2);
  EXPECT_EQ(zoneLog->lines(), (Lines{"enter Ball", "exit Ball"}));
  EXPECT_EQ(logOf(b).lines(), (Lines{"enter Zone", "exit Zone"}));
}

TEST_F(Contacts, DestroyedSideEndsItsContactsAtOnceAndTheSurvivorHearsTheExit) {
  SceneObject& b = ball("Ball");
  b.transform().setPosition({0, 0, 0});
  steps(2);
  engine.destroy(b);
  engine.step(0.001);  // no physics step: the exit comes with the destruction
  EXPECT_EQ(zoneLog->lines(), (Lines{"enter Ball", "stay Ball", "exit Ball"}));
  EXPECT_EQ(world->contactCount(), 0u);
  // Further steps must not report the ended contact a second time.
  steps(3);
  EXPECT_EQ(zoneLog->entries.size(), 3u);
}

TEST_F(Contacts, DestroyingTheTriggerWhileInsideIsSafe) {
  SceneObject& b = ball("Ball");
  b.transform().setPosition({0, 0, 0});
  steps(2);
  engine.destroy(*zone);  // at the end of the next frame, after its physics step
  steps(3);
  // The last stay comes from the physics step of the frame in which the zone is destroyed, and the
  // exit follows at the end of that frame.
  EXPECT_EQ(logOf(b).lines(), (Lines{"enter Zone", "stay Zone", "stay Zone", "exit Zone"}));
}

TEST_F(Contacts, CallbackThatDeactivatesTheOtherSideStopsItsCallbacks) {
  SceneObject& a = ball("A");
  SceneObject& b = ball("B");
  // The zone switches B off as soon as A comes in; B, entering in the same step, hears nothing.
  zoneLog->hook = [&](const std::string& kind, SceneObject& other) {
    // A is handled first because it joined first. B's enter is already due in this step, so the
    // dispatch has to check again that B is active before it calls either side.
    if (kind == "enter" && &other == &a) b.setActive(false);
  };
  a.transform().setPosition({0, 0, 0});
  b.transform().setPosition({0, 0.5f, 0});
  steps(3);
  EXPECT_EQ(zoneLog->lines(), (Lines{"enter A", "stay A", "stay A"}));
  EXPECT_TRUE(logOf(b).entries.empty());
}

TEST_F(Contacts, CallbackThatDestroysItsOwnObjectIsSafe) {
  SceneObject& b = ball("Ball");
  logOf(b).hook = [&](const std::string& kind, SceneObject&) {
    if (kind == "enter") engine.destroy(b);
  };
  b.transform().setPosition({0, 0, 0});
  steps(3);
  // There is no stay because the ball is gone before the next physics step. Its own log goes with
  // it, so only the zone's log can be read here.
  EXPECT_EQ(zoneLog->lines(), (Lines{"enter Ball", "exit Ball"}));
}

TEST_F(Contacts, DispatchHelperReachesEveryActiveComponentOfBothObjects) {
  SceneObject& b = ball("Ball");
  ContactLog& second = b.addComponent<ContactLog>();
  second.setEnabled(false);
  // The ball is still far outside the zone and no step runs, so the logged lines can come from
  // these direct calls alone. The disabled second log must be passed over.
  PhysicsWorld::dispatchTriggerEnter(*zone, b);
  PhysicsWorld::dispatchTriggerExit(*zone, b);
  EXPECT_EQ(zoneLog->lines(), (Lines{"enter Ball", "exit Ball"}));
  EXPECT_EQ(logOf(b).lines(), (Lines{"enter Zone", "exit Zone"}));
  EXPECT_TRUE(second.entries.empty());
}

}  // namespace
}  // namespace engine::test
