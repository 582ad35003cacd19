// A guard sent to investigate that sees the player chases him to the kick, also when its
// investigation ends during the chase and something switches its patrol back on: on a real
// navigation mesh, with a patrol route that leads away from the player.
#include <gtest/gtest.h>

#include "EnemyFixture.h"
#include "engine/nav/NavMeshSurface.h"

namespace game::testing {
namespace {

using engine::Vec3;

class ChaseAfterInvestigation : public EnemyWorld {
 protected:
  // A floor to walk on, a slow guard (the run to the player outlasts the 3 s of the
  // investigation), and a patrol route behind the guard, far from the player.
  void walkable() {
    load();
    auto& floor = e.createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<engine::NavMeshSurface>().size = {40, 1, 40};
    player->transform().setPosition({0, 0, 8});
    agent().speed = 1.2f;
    auto* follower = enemyObject->getComponent<engine::WaypointFollower>();
    for (const Vec3& at : {Vec3(-8, 0, -8), Vec3(8, 0, -8)}) {
      auto& place = e.createObject("Waypoint");
      place.transform().setPosition(at);
      follower->route.emplace_back(&place);
    }
    follower->mode = engine::WaypointMode::PingPong;
  }
  bool kicked() const { return dummyEnemy->activeSelf() && !enemyObject->activeSelf(); }
  // Runs frames until the kick or the limit; the frames it took.
  int runUntilKick(int limit) {
    int n = 0;
    while (!kicked() && n < limit) {
      frames(1);
      ++n;
    }
    return n;
  }
};

TEST_F(ChaseAfterInvestigation, TheInvestigationsEndDoesNotSendTheChasingGuardBackToItsRoute) {
  walkable();
  start();
  enemy->setTargetPos(e.find("Post"));
  nextSearch();
  ASSERT_TRUE(enemy->isDetected) << "seen 8 units ahead while investigating";
  ASSERT_TRUE(enemy->isTarget);

  frames(180);  // the investigation's 3 s are over
  ASSERT_FALSE(enemy->isTarget);
  EXPECT_FALSE(enemyObject->getComponent<engine::WaypointFollower>()->enabled())
      << "the patrol stays off while the guard has the player";
  EXPECT_FALSE(kicked()) << "still on the way";

  runUntilKick(60 * 20);
  EXPECT_TRUE(kicked()) << "the guard reached the player and kicked; it stands at "
                        << enemyObject->transform().position().x << ", "
                        << enemyObject->transform().position().z;
  EXPECT_EQ(logLines("Lose"), 1);
}

TEST_F(ChaseAfterInvestigation, APatrolSwitchedOnByTheSceneDuringAChaseDoesNotTakeTheAgent) {
  walkable();
  start();
  nextSearch();
  ASSERT_TRUE(enemy->isDetected);
  frames(30);
  // A scene list (or anything else) turns the follower on mid-chase.
  enemyObject->getComponent<engine::WaypointFollower>()->setEnabled(true);
  frames(1);
  EXPECT_EQ(agent().destination(), Vec3(0, 0, 8)) << "the chase's destination wins";
  runUntilKick(60 * 20);
  EXPECT_TRUE(kicked());
}

}  // namespace
}  // namespace game::testing
