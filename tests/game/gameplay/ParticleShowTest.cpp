// The boxes that make a burst visible: one per particle, on its particle while it lives, gone
// with it, and made only once.
#include "game/gameplay/ParticleShow.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace game {
namespace {

// Puts a ParticleEffect and a ParticleShow on one object and compares the object's children, the
// boxes, with the effect's particles by index after each burst.
constexpr double kFrame = 1.0 / 60.0;

TEST(ParticleShow, EachParticleShowsAsABoxWhileItLivesAndTheBoxesAreKept) {
  engine::Engine e;
  e.log().setConsole(false);
  auto& o = e.createObject("Confetti");
  // Kept inactive during setup so that activation finds the burst count and the colours already
  // set; the boxes are expected right after it, before any frame.
  o.setActive(false);
  auto& effect = o.addComponent<engine::ParticleEffect>();
  effect.burstCount = 12;
  effect.lifetime = 0.5f;
  auto& show = o.addComponent<ParticleShow>();
  show.colors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  o.setActive(true);
  ASSERT_EQ(o.children().size(), 12u) << "a box per particle of a burst";
  for (const auto& piece : o.children()) EXPECT_FALSE(piece->activeSelf()) << "nothing before the burst";

  effect.play();
  e.step(kFrame);
  const auto& particles = effect.particles();
  ASSERT_EQ(particles.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    const engine::SceneObject* piece = o.children()[i].get();
    EXPECT_TRUE(piece->activeSelf());
    EXPECT_EQ(piece->transform().position(), particles[i].position);
    // Colours go round by index: with two of them, boxes 0, 2, 4 are red and 1, 3, 5 green.
    EXPECT_EQ(piece->getComponent<engine::MeshRenderer>()->color, show.colors[i % 2]);
  }
  // 40 frames are about 0.67 s, past the 0.5 s lifetime.
  for (int i = 0; i < 40; ++i) e.step(kFrame);
  for (const auto& piece : o.children()) EXPECT_FALSE(piece->activeSelf()) << "gone with its particle";
  effect.play();
  e.step(kFrame);
  EXPECT_EQ(o.children().size(), 12u) << "a second burst reuses the boxes";
  EXPECT_TRUE(o.children()[0]->activeSelf());
}

}  // namespace
}  // namespace game
