// How a level's end reads: the failed dialog says why the level was lost (caught, or out of
// time), with the lost jingle; a win gets its moment (the effect at the player, the won jingle)
// in the two seconds before the complete dialog.
#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/ui/Text.h"
#include "game/gameplay/LossReason.h"

namespace game::testing {
namespace {

constexpr const char* kSceneText = "Stay out of the yellow cones!";
constexpr const char* kCaught = "You were seen!";
constexpr const char* kTimeOut = "Out of time!";

class LevelEnd : public ::testing::Test {
 protected:
  explicit LevelEnd(SceneSetup setup = withSound()) : s(setup) {
    s.build();
    auto& line = s.e.createObject("Reason", s.failedScreen);
    reason = &line.addComponent<engine::Text>();
    reason->text = kSceneText;
    auto& why = line.addComponent<LossReason>();
    why.caughtText = kCaught;
    why.timeOutText = kTimeOut;
    s.activate();
    s.frames(1);
  }
  static SceneSetup withSound() {
    SceneSetup setup;
    setup.sound = true;
    setup.levels = {{.isTimeOn = true, .timeAloted = 1.0f}};
    return setup;
  }
  void untilFailed() {
    for (int i = 0; i < 600 && !s.failedScreen->activeSelf(); ++i) s.frames(1);
    ASSERT_TRUE(s.failedScreen->activeSelf());
  }
  GameplayScene s;
  engine::Text* reason = nullptr;
};

TEST_F(LevelEnd, ACaughtPlayerIsToldHeWasSeen) {
  s.controller->setLossCause(LossCause::Caught);
  s.controller->startRoutine(s.controller->levelFail_CompleteStatus(false));
  untilFailed();
  EXPECT_EQ(reason->text, kCaught);
  EXPECT_EQ(s.jingleSource->clip, s.sound->levelFailed) << "the lost jingle plays with the dialog";
}

TEST_F(LevelEnd, ATimeOutSaysTheTimeRanOutNotSomethingAboutCones) {
  untilFailed();  // the 1 s runs out, the offer's indicator fills, the level is lost
  EXPECT_EQ(s.controller->lossCause(), LossCause::TimeOut);
  EXPECT_EQ(reason->text, kTimeOut);
}

TEST_F(LevelEnd, OnlyTheReportThatDecidesTheLevelGivesTheReason) {
  s.controller->levelTimedOut();  // "no thanks" on the offer
  s.controller->setLossCause(LossCause::Caught);
  s.controller->startRoutine(s.controller->levelFail_CompleteStatus(false));
  untilFailed();
  EXPECT_EQ(reason->text, kTimeOut);
}

TEST_F(LevelEnd, ALossOfNoKnownCauseKeepsTheScenesText) {
  s.levels[0]->levelFailed();
  untilFailed();
  EXPECT_EQ(reason->text, kSceneText);
}

TEST_F(LevelEnd, AWinPlaysItsEffectAtThePlayerAndTheWonJingleBeforeTheDialog) {
  auto& player = s.e.createObject("Player");
  player.transform().setPosition({3, 0, 7});
  auto& effectObject = s.e.createObject("WinEffect");
  effectObject.setActive(false);
  auto& effect = effectObject.addComponent<engine::ParticleEffect>();
  s.levels[0]->player = &player;
  s.levels[0]->winEffect = &effect;

  s.levels[0]->levelComplete();
  EXPECT_TRUE(effectObject.activeSelf());
  EXPECT_EQ(effect.playCount, 1);
  EXPECT_EQ(effectObject.transform().position(), engine::Vec3(3, 1, 7));
  EXPECT_EQ(s.jingleSource->clip, s.sound->levelComplete);
  EXPECT_EQ(s.jingleSource->playCount(), 1u);
  EXPECT_FALSE(s.completeScreen->activeSelf()) << "the moment comes first";

  s.levels[0]->levelComplete();  // a second report decides nothing and celebrates nothing
  EXPECT_EQ(effect.playCount, 1);
  EXPECT_EQ(s.jingleSource->playCount(), 1u);
  s.frames(121);
  EXPECT_TRUE(s.completeScreen->activeSelf());
}

}  // namespace
}  // namespace game::testing
