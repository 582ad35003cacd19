// The kick action at the end of the caught sequence: the kick, its effect, the camera on the
// kicked figure, and the lost level two seconds of scaled time later.
#include "game/enemy/DummyPlayer.h"

#include <gtest/gtest.h>

#include "EnemyFixture.h"

namespace game::testing {
namespace {

TEST_F(EnemyWorld, TheKickActionKicksTurnsTheCameraAndLosesTheLevel) {
  start();
  nextSearch();
  enemyObject->transform().setPosition({0, 0, 4});
  frames(1);  // seen and kicked: the caught sequence is on the dummy figures now
  ASSERT_TRUE(dummyEnemy->activeSelf());
  dummyPlayer->transform().setPosition({1, 0, 5});

  dummyPlayer->getComponent<DummyPlayer>()->KickAction();
  EXPECT_TRUE(animationOf(*dummyPlayer).getTrigger("kick"));
  const auto* boom = e.find("DummyPlayer/Boom")->getComponent<engine::ParticleEffect>();
  EXPECT_TRUE(boom->isPlaying);
  EXPECT_EQ(boom->playCount, 1);
  EXPECT_EQ(camera->player.get(), dummyPlayer);
  const engine::Vec3 toFigure =
      glm::normalize(engine::Vec3(1, 0, 5) - e.find("Camera")->transform().position());
  EXPECT_LT(glm::distance(e.find("Camera")->transform().forward(), toFigure), 1e-4f) << "faces it at once";

  // The figures may go away; the failure routine runs on the gameplay controller.
  dummyPlayer->setActive(false);
  frames(119);
  EXPECT_FALSE(e.find("Failed")->activeSelf());
  frames(2);
  EXPECT_TRUE(e.find("Failed")->activeSelf());
  EXPECT_FLOAT_EQ(e.time().timeScale(), 0.01f);
}

}  // namespace
}  // namespace game::testing
