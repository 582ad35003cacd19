// The boxes live under the effect's object and are switched on and off with their particles; the
// effect's own burst count fixes how many, so nothing is made after the first frame.
#include "game/gameplay/ParticleShow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"

namespace game {

void ParticleShow::describe(engine::TypeBuilder<ParticleShow>& t) {
  t.field("colors", &ParticleShow::colors).field("size", &ParticleShow::size);
}

void ParticleShow::awake() {
  effect_ = object().getComponent<engine::ParticleEffect>();
  if (!effect_) {
    engine().log().warning("ParticleShow on '" + object().path() + "': no ParticleEffect to show");
    return;
  }
  const auto box = engine().assets().find<engine::Mesh>("Box");
  const int count = std::max(0, effect_->burstCount);
  pieces_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    engine::SceneObject& piece = engine().createObject("Piece" + std::to_string(i), &object());
    piece.setActive(false);
    auto& renderer = piece.addComponent<engine::MeshRenderer>();
    renderer.mesh = box;
    renderer.unlit = true;
    if (!colors.empty()) renderer.color = colors[static_cast<std::size_t>(i) % colors.size()];
    pieces_.emplace_back(&renderer);
  }
}

void ParticleShow::afterUpdate() {
  const engine::ParticleEffect* effect = effect_.get();
  if (!effect) return;
  const auto& particles = effect->particles();
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    engine::MeshRenderer* renderer = pieces_[i].get();
    if (!renderer) continue;
    engine::SceneObject& piece = renderer->object();
    const bool alive = i < particles.size() && particles[i].alive();
    if (piece.activeSelf() != alive) piece.setActive(alive);
    if (!alive) continue;
    const engine::ParticleEffect::Particle& p = particles[i];
    const float left = p.lifetime > 0.0f ? 1.0f - p.age / p.lifetime : 0.0f;
    piece.transform().setPosition(p.position);
    piece.transform().setLocalScale(engine::Vec3(size * std::max(left, 0.15f)));
    // A tumble, so the confetti catches the light differently as it falls.
    piece.transform().setRotation(
        glm::angleAxis(p.age * 7.0f + static_cast<float>(i), glm::normalize(engine::Vec3(1.0f, 0.6f, 0.3f))));
  }
}

}  // namespace game
