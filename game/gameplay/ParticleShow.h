// Shows the particles of the ParticleEffect on its object as small bright boxes, so a burst (the
// win's confetti) is seen: one box per particle, made once, placed on its particle after all
// movement and shrinking as it ages.
#pragma once

#include <vector>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"

namespace game {

class ParticleShow : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ParticleShow";
  static void describe(engine::TypeBuilder<ParticleShow>& t);

  // The boxes' colours, taken in turn; empty: white.
  std::vector<engine::Color> colors;
  float size = 0.18f;  // edge of a fresh particle's box, world units

  void awake() override;
  void afterUpdate() override;

 private:
  engine::Ref<engine::ParticleEffect> effect_;
  std::vector<engine::Ref<engine::MeshRenderer>> pieces_;
};

}  // namespace game
