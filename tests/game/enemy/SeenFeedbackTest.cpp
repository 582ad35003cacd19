// Being seen reads as a moment of its own: with an alert beat the guard stops and faces the
// player while its cone flashes, and only then does the camera cut to it and the run (faster
// than the patrol) begin. And once a guard has the player, the level's start preview leaves the
// camera with it.
#include <gtest/gtest.h>

#include "EnemyFixture.h"

namespace game::testing {
namespace {

using engine::Vec3;

TEST_F(EnemyWorld, TheStartPreviewDoesNotTakeTheCameraBackFromAGuardThatHasThePlayer) {
  start();
  nextSearch();  // seen 0.2 s into the level, while the preview still runs
  ASSERT_TRUE(enemy->isDetected);
  ASSERT_EQ(camera->player.get(), enemyObject);
  frames(150);  // past the preview's hand-back at 2 s
  EXPECT_EQ(camera->player.get(), enemyObject) << "the camera stays on the running guard";
}

TEST_F(EnemyWorld, APreviewWithNobodySeenStillReturnsToThePlayer) {
  load();
  player->transform().setPosition({0, 0, -6});  // behind the guard
  start();
  frames(40);
  EXPECT_EQ(camera->player.get(), enemyObject) << "the preview shows the first guard";
  frames(90);
  EXPECT_EQ(camera->player.get(), player);
}

class AlertBeat : public EnemyWorld {
 protected:
  void SetUp() override {
    EnemyWorld::SetUp();
    load();
    enemy->alertTime = 0.8f;
    enemy->runSpeed = 6.0f;
    cone = enemy->viewMeshFilter.get();
    cone->color = kYellow;
    // The preview is over and the camera is back on the player when he is seen.
    camera->endPreview();
    camera->player = player;
    start();
  }
  static constexpr engine::Color kYellow{1.0f, 0.84f, 0.05f, 0.7f};
  engine::MeshRenderer* cone = nullptr;
};

TEST_F(AlertBeat, TheGuardStopsAndItsConeFlashesBeforeTheCameraCutsToIt) {
  nextSearch();
  ASSERT_TRUE(enemy->isDetected);
  // Seen: the player is caught at once (frozen, hidden, the dummy standing in), but the guard
  // neither runs nor takes the camera yet.
  EXPECT_FALSE(player->activeSelf());
  EXPECT_TRUE(dummyPlayer->activeSelf());
  EXPECT_EQ(detections->hits, 1) << "onDetected (the alert mark, in the scenes) is raised at once";
  EXPECT_EQ(camera->player.get(), player);
  EXPECT_FALSE(enemy->iskick);
  EXPECT_TRUE(agent().isStopped);
  EXPECT_FALSE(animationOf(*enemyObject).getTrigger("isRun"));
  EXPECT_TRUE(cone->object().activeSelf()) << "the cone stays to flash";

  int red = 0, yellow = 0;
  for (int i = 0; i < 47; ++i) {
    (cone->color == enemy->alertColor ? red : yellow) += 1;
    frames(1);
    EXPECT_EQ(agent().destination(), Vec3(0)) << "no chase during the alert";
  }
  EXPECT_GT(red, 10);
  EXPECT_GT(yellow, 10) << "the cone flashes, it does not just turn red";
  EXPECT_EQ(camera->player.get(), player);

  frames(2);  // 0.8 s after the sighting
  EXPECT_EQ(camera->player.get(), enemyObject) << "then the cut to the guard";
  EXPECT_FALSE(cone->object().activeSelf()) << "and the cone goes";
  EXPECT_EQ(cone->color, kYellow) << "keeping its own colour for the next time it shows";
  EXPECT_TRUE(enemy->iskick);
  EXPECT_FALSE(agent().isStopped);
  EXPECT_EQ(agent().speed, 6.0f) << "the run is faster than the patrol";
  EXPECT_TRUE(animationOf(*enemyObject).getTrigger("isRun"));
  frames(1);
  EXPECT_EQ(agent().destination(), Vec3(0, 0, 5));
}

TEST_F(AlertBeat, APlayerSeenWithinKickingDistanceIsKickedOnlyAfterTheAlert) {
  enemyObject->transform().setPosition({0, 0, 4});
  nextSearch();
  ASSERT_TRUE(enemy->isDetected);
  frames(40);
  EXPECT_EQ(logLines("Lose"), 0);
  frames(10);
  EXPECT_EQ(logLines("Lose"), 1);
  EXPECT_TRUE(dummyEnemy->activeSelf());
}

}  // namespace
}  // namespace game::testing
