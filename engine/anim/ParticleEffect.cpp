// Particle bursts, simulated with a seeded generator so a run is the same every time.
#include "engine/anim/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

void ParticleEffect::describe(TypeBuilder<ParticleEffect>& t) {
  t.field("duration", &ParticleEffect::duration)
      .field("burstCount", &ParticleEffect::burstCount)
      .field("lifetime", &ParticleEffect::lifetime)
      .field("startSpeed", &ParticleEffect::startSpeed)
      .field("gravity", &ParticleEffect::gravity)
      .field("loop", &ParticleEffect::loop)
      .field("playOnAwake", &ParticleEffect::playOnAwake)
      .field("seed", &ParticleEffect::seed)
      .field("isPlaying", &ParticleEffect::isPlaying)
      .field("time", &ParticleEffect::time)
      .field("aliveParticles", &ParticleEffect::aliveParticles)
      .field("playCount", &ParticleEffect::playCount)
      .op("play", &ParticleEffect::play)
      .op("stop", &ParticleEffect::stop);
}

float ParticleEffect::random01() {
  // A small linear congruential generator: enough scatter for a puff, and the same on every
  // platform (the standard engines' distributions are not).
  rng_ = rng_ * 1664525u + 1013904223u;
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEffect::play() {
  ++playCount;
  rng_ = static_cast<std::uint32_t>(seed) * 2654435761u + static_cast<std::uint32_t>(playCount);
  for (auto& p : particles_) p.age = p.lifetime;
  isPlaying = true;
  time = 0.0f;
  bursts_ = 0;
  burst();
}

void ParticleEffect::stop() {
  particles_.clear();
  isPlaying = false;
  aliveParticles = 0;
}

ParticleEffect::Particle ParticleEffect::spawn(const Vec3& origin) {
  // A direction uniform on the sphere: height uniform in -1..1, angle uniform around.
  const float z = random01() * 2.0f - 1.0f;
  const float a = random01() * 6.2831853f;
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  Particle p;
  p.position = origin;
  p.velocity = Vec3(r * std::cos(a), z, r * std::sin(a)) * startSpeed;
  p.lifetime = std::max(0.0f, lifetime);
  return p;
}

void ParticleEffect::burst() {
  ++bursts_;
  const Vec3 origin = object().transform().position();
  int needed = std::max(0, burstCount);
  // Dead particles' slots are used first, so a looping effect stops growing after a few cycles.
  for (auto& p : particles_) {
    if (needed == 0) break;
    if (p.alive()) continue;
    p = spawn(origin);
    --needed;
  }
  for (; needed > 0; --needed) particles_.push_back(spawn(origin));
  aliveParticles = static_cast<int>(
      std::count_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.alive(); }));
}

void ParticleEffect::simulate(float seconds) {
  if (!isPlaying || seconds <= 0.0f) return;
  time += seconds;
  int alive = 0;
  for (auto& p : particles_) {
    if (!p.alive()) continue;
    p.age += seconds;
    p.velocity.y -= gravity * seconds;
    p.position += p.velocity * seconds;
    if (p.alive()) ++alive;
  }
  aliveParticles = alive;
  if (loop && duration > 0.0f) {
    // One burst per cycle begun; a step longer than many cycles bursts only the last few.
    const int due = static_cast<int>(std::floor(time / duration)) + 1;
    bursts_ = std::max(bursts_, due - 4);
    while (bursts_ < due) burst();
    return;
  }
  if (time >= duration && aliveParticles == 0) isPlaying = false;
}

void ParticleEffect::onEnable() {
  if (playOnAwake) play();
}

void ParticleEffect::onDisable() {
  stop();
}

void ParticleEffect::update() {
  simulate(engine().time().deltaTime());
}

}  // namespace engine
