// How an enemy reacts: the start wiring from the level model, the detection swap and chase, the
// kick within 1.2, the dummy swaps and the camera's offsets, and investigations with their
// three-second timers.
#include <gtest/gtest.h>

#include "EnemyFixture.h"

namespace game::testing {
namespace {

using engine::Vec3;

// The tolerance applies to each axis and suits directions, where normalizing rounds; positions
// that are simply copied are compared exactly.
void expectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(EnemyWorld, TheStartTakesTheFiguresOfTheSelectedLevelsModel) {
  // Set before the first frame, because the starts choose the level model. Index 1 is level1,
  // whose figures are the ones with names ending in 2.
  store->setInt("SelectedLevel", 1);
  start();
  EXPECT_EQ(enemy->player.get(), e.find("Player2"));
  EXPECT_EQ(enemy->dummyPlayer.get(), e.find("DummyPlayer2"));
  EXPECT_EQ(enemy->dummyAI.get(), e.find("DummyEnemy2"));
}

TEST_F(EnemyWorld, WithoutAStoredLevelTheFirstModelsFiguresReplaceTheScenesOwn) {
  start();
  EXPECT_EQ(enemy->player.get(), player) << "the scene had wired the dummy enemy";
  EXPECT_EQ(enemy->dummyPlayer.get(), dummyPlayer);
  EXPECT_EQ(enemy->dummyAI.get(), dummyEnemy);
}

TEST_F(EnemyWorld, DetectionFreezesAndHidesThePlayerAndSendsTheEnemyRunning) {
  start();
  // At 2 units a second the 12 frames to the search carry him about 0.4 to the side. He is still
  // nearly straight ahead of the enemy, but the seen spot now differs from the starting one.
  player->getComponent<engine::Rigidbody>()->setVelocity({2, 0, 0});
  nextSearch();
  ASSERT_TRUE(enemy->isDetected);
  // Where he was seen: the body moved him a little before the search.
  const Vec3 seenAt = player->transform().position();
  ASSERT_GT(seenAt.x, 0.0f);

  EXPECT_FALSE(player->activeSelf());
  EXPECT_TRUE(dummyPlayer->activeSelf());
  EXPECT_EQ(dummyPlayer->transform().position(), seenAt);
  // The enemy stands at the origin, so the direction back to it is the negated, normalized
  // position.
  expectNear(dummyPlayer->transform().forward(), -glm::normalize(seenAt));
  EXPECT_TRUE(animationOf(*dummyPlayer).getBool("lose"));
  EXPECT_EQ(e.find("Buttons")->transform().localScale(), Vec3(0.0f)) << "the gameplay controls are hidden";
  EXPECT_EQ(camera->player.get(), enemyObject);
  EXPECT_EQ(player->getComponent<engine::Rigidbody>()->velocity(), Vec3(0.0f));
  EXPECT_TRUE(animationOf(*enemyObject).getTrigger("isRun"));
  EXPECT_EQ(agent().speed, 3.5f) << "the run keeps the agent's speed";
  EXPECT_TRUE(enemy->iskick);
  EXPECT_FALSE(enemyObject->getComponent<engine::WaypointFollower>()->enabled());
  EXPECT_FALSE(enemyObject->getComponent<engine::MovementAnimation>()->enabled());

  // With the player seen at about (0.4, 0, 5), the first destination is about (-0.6, -1, 4). There
  // is no floor, so the agent stays put and the next frame's change of destination shows clearly.
  EXPECT_EQ(agent().destination(), seenAt - Vec3(1, 1, 1)) << "first the player's position less (1, 1, 1)";
  frames(1);
  EXPECT_EQ(agent().destination(), seenAt) << "from the next frame on the exact position";
  EXPECT_FALSE(dummyEnemy->activeSelf()) << "no kick from 5 units away";
  EXPECT_TRUE(enemyObject->activeSelf());
  EXPECT_TRUE(controller->wasPlayerSeen()) << "the controller knows: no task may win from here";
}

// Once the level is won (or lost) the guards have nobody to catch: a player in the cone behind the
// complete dialog is neither seen nor chased.
TEST_F(EnemyWorld, AGuardDoesNotSeeThePlayerOnceTheOutcomeIsDecided) {
  start();
  // The outcome is decided before the routine first waits, since the next line reads it with no
  // frame in between.
  controller->startRoutine(controller->levelFail_CompleteStatus(true));
  ASSERT_TRUE(controller->outcomeDecided());
  // The player is still 5 units ahead, where the same 12 frames get him detected in an undecided
  // level.
  nextSearch();
  EXPECT_FALSE(enemy->isDetected);
  EXPECT_FALSE(enemy->canSeePlayer);
  EXPECT_TRUE(player->activeSelf());
  EXPECT_FALSE(controller->wasPlayerSeen());
}

struct KickCase {
  const char* what;
  float distance;
  bool kicks;
};
// EnemyWorld is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class KickTest : public EnemyWorld, public ::testing::WithParamInterface<KickCase> {};

TEST_P(KickTest, ThePlayerWithinOnePointTwoIsKickedInTheFrameHeIsSeen) {
  load();
  // The enemy is at the origin, so z is the distance between them. It is set before the start so
  // that the first search already finds him there.
  player->transform().setPosition({0, 0, GetParam().distance});
  start();
  nextSearch();
  ASSERT_TRUE(enemy->isDetected);
  EXPECT_EQ(logLines("Lose"), GetParam().kicks ? 1 : 0);
  EXPECT_EQ(enemyObject->activeSelf(), !GetParam().kicks);
  EXPECT_EQ(dummyEnemy->activeSelf(), GetParam().kicks);
  EXPECT_EQ(enemy->iskick, !GetParam().kicks);
}

INSTANTIATE_TEST_SUITE_P(Cases, KickTest,
                         ::testing::Values(KickCase{"exactly_one_point_two", 1.2f, true},
                                           KickCase{"closer", 0.8f, true},
                                           KickCase{"just_beyond", 1.21f, false}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(EnemyWorld, TheKickSwapsTheEnemyForTheDummyEnemyAndBringsTheCameraCloser) {
  start();
  nextSearch();
  ASSERT_TRUE(enemy->iskick);
  // The enemy has run up to the spot where the player was seen.
  enemyObject->transform().setPosition({0.5f, 0, 4});
  // From (0.5, 0, 4) to the player at (0, 0, 5) is the square root of 1.25, about 1.118, so this
  // frame is inside the kick's 1.2.
  frames(1);

  EXPECT_EQ(logLines("Lose"), 1);
  const auto lines = e.log().captured();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].text != "Lose") continue;
    const std::string context = "Enemy '" + enemyObject->path() + "' kicked '" + player->path() + "' at ";
    // rfind from position 0 can match only at the front of the line, so the coordinates after the
    // prefix are left unchecked.
    EXPECT_EQ(lines[i + 1].text.rfind(context, 0), 0u) << lines[i + 1].text;
  }
  EXPECT_FALSE(enemy->iskick);
  EXPECT_FALSE(enemy->isAttck) << "raised and lowered within the kick";
  EXPECT_EQ(agent().speed, 0.0f);
  EXPECT_TRUE(animationOf(*enemyObject).getTrigger("isKick"));
  EXPECT_TRUE(player->getComponent<engine::Rigidbody>()->isKinematic());
  expectNear(enemyObject->transform().forward(), glm::normalize(Vec3(-0.5f, 0, 1)));

  EXPECT_FALSE(enemyObject->activeSelf());
  EXPECT_TRUE(dummyEnemy->activeSelf());
  EXPECT_EQ(dummyEnemy->transform().position(), Vec3(0.5f, 0, 4));
  expectNear(dummyEnemy->transform().forward(), glm::normalize(Vec3(-0.5f, 0, 1)));
  EXPECT_TRUE(dummyPlayer->activeSelf());
  EXPECT_FALSE(player->activeSelf());
  EXPECT_EQ(camera->distance, -3.0f);
  EXPECT_EQ(camera->hight, 5.0f);
  EXPECT_EQ(camera->player.get(), enemyObject) << "the camera keeps the enemy until the kick action";

  // Five seconds, well past the two that KickAction() takes to lose the level; it isn't called
  // here, so the failed screen stays off.
  frames(300);
  EXPECT_FALSE(e.find("Failed")->activeSelf()) << "the enemy alone never loses the level";
  EXPECT_EQ(attacks->hits, 0) << "nothing raises onAttack";
  EXPECT_EQ(logLines("Lose"), 1);
}

TEST_F(EnemyWorld, AttckOnlyEverLowersTheFlag) {
  start();
  enemy->attck();
  EXPECT_FALSE(enemy->isAttck);
  enemy->isAttck = true;
  enemy->attck();
  EXPECT_FALSE(enemy->isAttck);
}

TEST_F(EnemyWorld, EndInPatrolSwapsOnlyThePlayerForTheDummy) {
  load();
  // Six units is within the view radius of 10; he is hidden by being behind an enemy that faces
  // +Z.
  player->transform().setPosition({0, 0, -6});  // out of sight
  start();
  const Vec3 cameraOffset(camera->distance, camera->hight, 0);
  enemy->end();
  EXPECT_FALSE(player->activeSelf());
  EXPECT_TRUE(dummyPlayer->activeSelf());
  EXPECT_EQ(dummyPlayer->transform().position(), Vec3(0, 0, -6));
  expectNear(dummyPlayer->transform().forward(), {0, 0, 1});
  EXPECT_FALSE(animationOf(*dummyPlayer).getBool("lose"));
  EXPECT_FALSE(enemy->isDetected);
  EXPECT_FALSE(enemy->iskick);
  EXPECT_TRUE(enemyObject->activeSelf());
  EXPECT_FALSE(dummyEnemy->activeSelf());
  EXPECT_TRUE(enemyObject->getComponent<engine::WaypointFollower>()->enabled());
  EXPECT_EQ(Vec3(camera->distance, camera->hight, 0), cameraOffset);
}

TEST_F(EnemyWorld, AnInvestigationHeadsForTheGivenPlaceThenForPosForThreeSeconds) {
  load();
  player->transform().setPosition({0, 0, -6});
  start();
  auto& spot = e.createObject("Spot");
  spot.transform().setPosition({3, 0, 3});
  enemy->setTargetPos(&spot);
  EXPECT_TRUE(enemy->isTarget);
  EXPECT_EQ(agent().destination(), Vec3(3, 0, 3));
  EXPECT_FALSE(enemyObject->getComponent<engine::WaypointFollower>()->enabled());
  EXPECT_FALSE(enemyObject->getComponent<engine::MovementAnimation>()->enabled());
  EXPECT_EQ(enemy->pos.get(), e.find("Post")) << "the field is left as it was";
  frames(1);
  EXPECT_EQ(agent().destination(), Vec3(-3, 0, 2)) << "then the field pos, every frame";

  // One frame has passed since the call, so this makes 179, and the next one reaches 180, which is
  // 3 s.
  frames(178);  // 3 s after the call is frame 181
  EXPECT_TRUE(enemy->isTarget);
  frames(1);
  EXPECT_FALSE(enemy->isTarget);
  EXPECT_TRUE(enemyObject->getComponent<engine::WaypointFollower>()->enabled());
  EXPECT_TRUE(enemyObject->getComponent<engine::MovementAnimation>()->enabled());
}

TEST_F(EnemyWorld, TwoInvestigationsTwoSecondsApartEndThreeSecondsAfterEachCall) {
  load();
  player->transform().setPosition({0, 0, -6});
  start();
  auto* follower = enemyObject->getComponent<engine::WaypointFollower>();
  engine::SceneObject* post = e.find("Post");
  enemy->setTargetPos(post);
  frames(120);
  enemy->setTargetPos(post);
  // That is 180 frames after the first call but only 60 after the second: a new call neither
  // cancels nor extends the first timer.
  frames(60);
  EXPECT_FALSE(enemy->isTarget) << "the first timer ends the investigation 3 s after the first call";
  EXPECT_TRUE(follower->enabled());
  // Whatever happens meanwhile, the second timer ends it again 2 s later.
  enemy->isTarget = true;
  // Both are put back by hand, as the first timer has already reset them and the second would
  // otherwise have nothing to show.
  follower->setEnabled(false);
  frames(119);
  EXPECT_TRUE(enemy->isTarget);
  // The second timer is due 300 frames after the first call. The wait above reached 299, and two
  // more leave one frame to spare.
  frames(2);
  EXPECT_FALSE(enemy->isTarget);
  EXPECT_TRUE(follower->enabled());
}

TEST_F(EnemyWorld, AnInvestigationEndingDuringAChaseLeavesThePatrolOffAndTheChaseGoesOn) {
  start();
  enemy->setTargetPos(e.find("Post"));
  nextSearch();
  ASSERT_TRUE(enemy->isDetected);
  // The call came 12 frames before the detection, so its timer runs out 12 frames before this wait
  // ends. Without a floor the enemy never gets close enough to kick.
  frames(180);
  EXPECT_FALSE(enemy->isTarget);
  EXPECT_FALSE(enemyObject->getComponent<engine::WaypointFollower>()->enabled());
  EXPECT_FALSE(enemyObject->getComponent<engine::MovementAnimation>()->enabled());
  EXPECT_EQ(agent().destination(), Vec3(0, 0, 5)) << "the enemy still runs to the player";
}

TEST_F(EnemyWorld, TheSearchEndsWithTheEnemysObject) {
  load();
  player->transform().setPosition({0, 0, -6});
  start();
  // Switched off before the player steps into view; the 60 frames below would otherwise hold five
  // searches.
  enemyObject->setActive(false);
  player->transform().setPosition({0, 0, 5});
  frames(60);
  EXPECT_FALSE(enemy->isDetected);
  EXPECT_FALSE(enemy->canSeePlayer);
}

}  // namespace
}  // namespace game::testing
