// Particle bursts: play, lifetime and end of playing, looping without growth, stop, activation,
// and the same seed scattering the same way.
#include "engine/anim/ParticleEffect.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/EventList.h"

namespace engine {
namespace {

// Frame counts below turn into seconds through this step: 30 frames are the 0.5 s duration that
// the fixture sets.
constexpr double kFrame = 1.0 / 60.0;

class Particles : public ::testing::Test {
 protected:
  // Places the object away from the origin, so particles that ignored its position would be
  // noticed. The 0.8 s lifetime outlasts the 0.5 s duration, which separates the end of the cycle
  // from the death of the particles.
  Particles() {
    engine.log().setConsole(false);
    SceneObject& o = engine.createObject("Boom");
    o.transform().setPosition({1, 2, 3});
    boom = &o.addComponent<ParticleEffect>();
    boom->burstCount = 12;
    boom->duration = 0.5f;
    boom->lifetime = 0.8f;
    boom->startSpeed = 3.0f;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame);
  }
  Engine engine;
  ParticleEffect* boom = nullptr;
};

TEST_F(Particles, PlayBurstsFromTheObjectAndEndsWhenTheLastParticleDies) {
  EXPECT_FALSE(boom->isPlaying);
  boom->play();
  EXPECT_TRUE(boom->isPlaying);
  EXPECT_EQ(boom->aliveParticles, 12);
  EXPECT_EQ(boom->playCount, 1);
  for (const auto& p : boom->particles()) {
    EXPECT_EQ(p.position, Vec3(1, 2, 3));
    // Directions are scattered, so the speed is compared and not the velocity itself.
    EXPECT_NEAR(glm::length(p.velocity), 3.0f, 1e-4f);
  }
  boom->simulate(0.6f);  // past the duration, the particles still fly
  EXPECT_TRUE(boom->isPlaying);
  EXPECT_NEAR(glm::length(boom->particles()[0].position - Vec3(1, 2, 3)), 3.0f * 0.6f, 1e-4f);
  // 0.6 + 0.3 = 0.9 s, past the 0.8 s lifetime.
  boom->simulate(0.3f);
  EXPECT_EQ(boom->aliveParticles, 0);
  EXPECT_FALSE(boom->isPlaying);
}

TEST_F(Particles, GravityPullsParticlesDown) {
  boom->gravity = 10.0f;
  boom->startSpeed = 0.0f;
  boom->play();
  // Ten steps of 0.01 s under gravity 10 add 10 * 0.1 = 1 of downward speed; with no start speed,
  // nothing else contributes.
  for (int i = 0; i < 10; ++i) boom->simulate(0.01f);
  EXPECT_NEAR(boom->particles()[0].velocity.y, -1.0f, 1e-4f);
  EXPECT_LT(boom->particles()[0].position.y, 2.0f);
}

TEST_F(Particles, ALoopingEffectBurstsEveryCycleAndReusesDeadSlots) {
  boom->loop = true;
  boom->lifetime = 0.3f;
  boom->play();
  frames(31);  // a little over one cycle
  EXPECT_EQ(boom->aliveParticles, 12) << "the second burst, the first having died";
  const std::size_t size = boom->particles().size();
  // Another 5 s is ten more cycles of 0.5 s, enough for a leak of slots to show in the size.
  frames(300);
  EXPECT_TRUE(boom->isPlaying);
  EXPECT_EQ(boom->particles().size(), size) << "dead particles' slots were reused";
}

TEST_F(Particles, StopClearsAndDeactivationStops) {
  boom->play();
  boom->stop();
  EXPECT_FALSE(boom->isPlaying);
  EXPECT_TRUE(boom->particles().empty());
  boom->play();
  boom->object().setActive(false);
  EXPECT_FALSE(boom->isPlaying);
}

TEST_F(Particles, PlayOnAwakePlaysWheneverTheObjectBecomesActive) {
  boom->playOnAwake = true;
  // The object was already active when the flag was set, so it has to go off and on again for the
  // flag to act.
  boom->object().setActive(false);
  boom->object().setActive(true);
  EXPECT_TRUE(boom->isPlaying);
  boom->object().setActive(false);
  boom->object().setActive(true);
  EXPECT_EQ(boom->playCount, 2);
}

TEST_F(Particles, TheSameSeedScattersTheSameWayAndTimeScaleZeroFreezes) {
  boom->play();
  // A copy, because the next play() refills the effect's own list.
  const auto first = boom->particles();
  // The second play starts from the same count as the first, and the velocities are then compared
  // exactly.
  boom->playCount = 0;
  boom->play();
  ASSERT_EQ(boom->particles().size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(boom->particles()[i].velocity, first[i].velocity);
  engine.time().setTimeScale(0.0f);
  frames(10);
  EXPECT_EQ(boom->time, 0.0f);
}

TEST_F(Particles, PlayIsAnOperationAndStateIsInDumps) {
  sendMessage(&boom->object(), "play");
  EXPECT_TRUE(boom->isPlaying);
  EXPECT_EQ(boom->type().field("isPlaying")->write(*boom), true);
  EXPECT_EQ(boom->type().field("aliveParticles")->write(*boom), 12);
}

}  // namespace
}  // namespace engine
