// The waypoint follower: visiting order for loop, ping-pong and once, exact arrival, waiting,
// switching off and on, and routes with gaps.
#include "engine/nav/WaypointFollower.h"

#include <gtest/gtest.h>

#include "NavFixture.h"

namespace engine::test {
namespace {

// Records the follower's index at every arrival, through its event list.
class Visits : public Component {
 public:
  static constexpr const char* kTypeName = "Visits";
  static void describe(TypeBuilder<Visits>& t) {
    // The names passed to op() are the strings the Follower constructor hands to the event lists.
    // Change one side and the other must follow, or the event no longer finds its method.
    t.op("arrived", &Visits::arrived).op("done", &Visits::done);
  }
  // The index is read while the event runs, so the expected orders depend on currentIndex still
  // naming the place just reached at that moment.
  void arrived() { order.push_back(object().getComponent<WaypointFollower>()->currentIndex); }
  void done() { ++completed; }
  std::vector<int> order;
  int completed = 0;
};

class Follower : public NavFixture {
 protected:
  Follower() {
    floor();
    walker = &engine.createObject("Guard");
    walker->transform().setPosition({-6, 0, -6});
    agent = &walker->addComponent<NavAgent>();
    agent->speed = 6.0f;
    agent->acceleration = 20.0f;
    visits = &walker->addComponent<Visits>();
    follower = &walker->addComponent<WaypointFollower>();
    const Vec3 spots[] = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}};
    for (const Vec3& s : spots) {
      SceneObject& p = engine.createObject("Place");
      p.transform().setPosition(s);
      places.push_back(&p);
      follower->route.emplace_back(&p);
    }
    follower->onWaypointReached.add(*walker, "Visits", "arrived");
    follower->onRouteCompleted.add(*walker, "Visits", "done");
  }
  // The result of stepUntil is dropped: when the frames run out this returns normally, and the
  // caller's check of the recorded order is what fails.
  void walkUntilVisits(std::size_t count, int maxFrames = 3000) {
    stepUntil([&] { return visits->order.size() >= count; }, maxFrames);
  }

  SceneObject* walker = nullptr;
  NavAgent* agent = nullptr;
  Visits* visits = nullptr;
  WaypointFollower* follower = nullptr;
  std::vector<SceneObject*> places;
};

struct ModeCase {
  WaypointMode mode;
  std::vector<int> order;  // the first arrivals
};

class FollowerModes : public Follower, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FollowerModes, VisitsThePlacesInTheModesOrder) {
  follower->mode = GetParam().mode;
  walkUntilVisits(GetParam().order.size());
  EXPECT_EQ(visits->order, GetParam().order);
}

// Seven arrivals take Loop through two wraps from 2 to 0, and PingPong through both turns, where
// an end place is not visited twice in a row. Once has just three arrivals to wait for; that
// nothing follows them is tested separately below.
INSTANTIATE_TEST_SUITE_P(Modes, FollowerModes,
                         ::testing::Values(ModeCase{WaypointMode::Loop, {0, 1, 2, 0, 1, 2, 0}},
                                           ModeCase{WaypointMode::PingPong, {0, 1, 2, 1, 0, 1, 2}},
                                           ModeCase{WaypointMode::Once, {0, 1, 2}}));

TEST_F(Follower, OnceStopsForGoodOnTheLastPlace) {
  follower->mode = WaypointMode::Once;
  walkUntilVisits(3);
  EXPECT_EQ(visits->completed, 1);
  EXPECT_TRUE(follower->finished);
  frames(300);
  EXPECT_EQ(visits->order.size(), 3u);
  EXPECT_TRUE(nearlyEqual(walker->transform().position(), places[2]->transform().position()));
}

TEST_F(Follower, EachArrivalIsOnThePlaceItself) {
  std::vector<Vec3> at;
  // Without its listener Visits records nothing, so arrivals are judged here from the agent and
  // the walker's position alone.
  follower->onWaypointReached.clear();
  stepUntil(
      [&] {
        // hasArrived() can stay true for several frames at one place. Comparing with the last
        // stored position keeps such a stop from being counted twice.
        if (agent->hasArrived() && (at.empty() || !nearlyEqual(at.back(), walker->transform().position())))
          at.push_back(walker->transform().position());
        return at.size() >= 3;
      },
      3000);
  ASSERT_EQ(at.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(nearlyEqual(at[i], places[i]->transform().position())) << i;
}

TEST_F(Follower, WaitsAtEachPlaceBeforeMovingOn) {
  follower->waitTime = 1.0f;
  walkUntilVisits(1);
  const Vec3 there = walker->transform().position();
  // The two checks come 55 and 75 frames after the arrival and must fall on either side of the
  // one-second wait, so they rely on the fixture's frame length.
  frames(55);
  EXPECT_TRUE(nearlyEqual(walker->transform().position(), there)) << "still waiting";
  frames(20);
  EXPECT_FALSE(nearlyEqual(walker->transform().position(), there)) << "on its way after a second";
}

TEST_F(Follower, SwitchedOffItLeavesTheAgentToOthersAndSwitchedOnItResumes) {
  walkUntilVisits(1);
  follower->setEnabled(false);
  // This spot is not on the route, so reaching it proves that the disabled follower did not
  // overwrite the destination. The arrival must not be recorded as a visit either.
  agent->setDestination({-6, 0, 6});
  ASSERT_LT(stepUntil([&] { return agent->hasArrived(); }), 1200);
  EXPECT_TRUE(nearlyEqual(walker->transform().position(), Vec3(-6, 0, 6))) << "the other destination ruled";
  EXPECT_EQ(visits->order.size(), 1u);
  follower->setEnabled(true);
  walkUntilVisits(2);
  EXPECT_EQ(visits->order, (std::vector<int>{0, 1})) << "it heads for the place it was walking to";
}

TEST_F(Follower, AStartIndexFromTheSceneIsHonouredAndABadOneWarns) {
  follower->currentIndex = 2;
  walkUntilVisits(1);
  EXPECT_EQ(visits->order, (std::vector<int>{2}));
  // Valid indices are 0 to 2. The follower is expected to warn about 7 and carry on from place 0,
  // which makes the recorded order 2, 0.
  follower->currentIndex = 7;
  walkUntilVisits(2);
  EXPECT_TRUE(
      engine.log().contains("WaypointFollower on 'Guard': currentIndex 7 is outside the route of 3 places"));
  EXPECT_EQ(visits->order.back(), 0);
}

TEST_F(Follower, EmptyEntriesAreSkippedWithAWarning) {
  // Resetting the entry keeps its slot, so the last place is still reported as index 2 and not as
  // 1.
  follower->route[1].reset();
  walkUntilVisits(3);
  EXPECT_EQ(visits->order, (std::vector<int>{0, 2, 0}));
  EXPECT_TRUE(engine.log().contains("route entry 1 is empty"));
}

TEST_F(Follower, ASinglePlaceIsWalkedToOnce) {
  // No mode is chosen here: with one place left the follower must finish by itself, and 600 frames
  // give a repeated arrival time to show up.
  follower->route.resize(1);
  frames(600);
  EXPECT_EQ(visits->order, (std::vector<int>{0}));
  EXPECT_TRUE(follower->finished);
}

}  // namespace
}  // namespace engine::test
