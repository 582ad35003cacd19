// The screen shake: the key P asks for it through the camera and it starts in the next frame's
// per-frame step; its strength falls 0.1 a frame around a fixed origin; a new start restarts it
// at full strength around the pivot of that moment; a decay above the strength shakes one frame.
#include <gtest/gtest.h>

#include "engine/input/Key.h"
#include "tests/game/camera/RigFixture.h"

namespace game::test {
namespace {

using engine::Vec3;

// Notes where the pivot is right after the shake's per-frame step (it is added after it).
class PivotProbe : public engine::Component {
 public:
  static constexpr const char* kTypeName = "PivotProbe";
  static void describe(engine::TypeBuilder<PivotProbe>&) {}
  void update() override { seen = object().transform().position(); }
  Vec3 seen{0.0f};
};

class ScreenShakeTest : public RigTest {
 protected:
  void SetUp() override {
    RigTest::SetUp();
    probe = &pivot->addComponent<PivotProbe>();
    buildCamera();
    frame();
  }
  void pressP() {
    input->queueKey(engine::Key::P, true);
    frame();
    input->queueKey(engine::Key::P, false);
  }
  PivotProbe* probe = nullptr;
};

TEST_F(ScreenShakeTest, KeyPStartsAShakeInTheNextFrameThatDiesAwayAroundItsOrigin) {
  EXPECT_EQ(shake->cam.get(), cam);
  pressP();
  EXPECT_TRUE(shake->screenShake);
  EXPECT_EQ(shake->shakeIntensity, 0.0f);
  const Vec3 origin = pivotPosition();
  frame();
  EXPECT_FALSE(shake->screenShake);
  EXPECT_EQ(shake->originPosition, origin);
  EXPECT_NEAR(shake->shakeIntensity, 4.9f, 1e-5f);
  float strength = 5.0f;
  float largest = 0.0f;
  for (int i = 0; i < 40; ++i) {
    const float offset = glm::distance(probe->seen, origin);
    EXPECT_LE(offset, strength + 1e-4f) << "frame " << i;
    largest = std::max(largest, offset);
    strength -= 0.1f;
    frame();
    // The rig pulls the pivot back to its goal after every shake step; the origin stays put.
    EXPECT_EQ(shake->originPosition, origin);
  }
  EXPECT_GT(largest, 1.0f);
  frame(20);
  EXPECT_LE(shake->shakeIntensity, 0.0f);
  const Vec3 settled = pivotPosition();
  frame();
  EXPECT_EQ(probe->seen, settled);  // idle: the per-frame step leaves the pivot alone
}

TEST_F(ScreenShakeTest, PressingPAgainRestartsAtFullStrengthAroundThePivotOfThatMoment) {
  pressP();
  frame(20);
  EXPECT_NEAR(shake->shakeIntensity, 3.0f, 1e-4f);
  player->transform().setPosition({2, 0, 1});
  pressP();
  const Vec3 pivotThen = pivotPosition();
  frame();
  EXPECT_EQ(shake->originPosition, pivotThen);
  EXPECT_NEAR(shake->shakeIntensity, 4.9f, 1e-5f);
}

TEST_F(ScreenShakeTest, ADecayLargerThanTheStrengthShakesOneFrame) {
  cam->intensity = 0.05f;
  shake->shakeDecay = 0.2f;
  shake->Shake();
  const Vec3 origin = shake->originPosition;
  EXPECT_EQ(origin, pivotPosition());
  frame();
  const float offset = glm::distance(probe->seen, origin);
  EXPECT_GT(offset, 0.0f);
  EXPECT_LE(offset, 0.05f);
  EXPECT_LE(shake->shakeIntensity, 0.0f);
  const Vec3 after = pivotPosition();
  frame();
  EXPECT_EQ(probe->seen, after);
}

}  // namespace
}  // namespace game::test
