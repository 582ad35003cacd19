// A burst of particles (the kick's puff): play() throws `burstCount` particles out of the object
// at once (again every `duration` when looping); they fly, fall and fade over their lifetime.
// The state is simulated and reflected now; the renderer draws `particles()`.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class ParticleEffect : public Component {
 public:
  static constexpr const char* kTypeName = "ParticleEffect";
  static void describe(TypeBuilder<ParticleEffect>& t);

  struct Particle {
    Vec3 position{0.0f};  // world space
    Vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 0.0f;
    bool alive() const { return age < lifetime; }
  };

  // Settings.
  float duration = 1.0f;    // seconds of one cycle; a looping effect bursts again after it
  int burstCount = 30;      // particles per burst
  float lifetime = 1.0f;    // seconds a particle lives
  float startSpeed = 2.0f;  // units per second, in a random direction
  float gravity = 0.0f;     // downward acceleration, units per second squared
  bool loop = false;
  bool playOnAwake = false;  // plays whenever the object becomes active
  int seed = 1;              // the same seed scatters the same way
  // Written by the effect, for dumps.
  bool isPlaying = false;
  float time = 0.0f;  // seconds since play()
  int aliveParticles = 0;
  int playCount = 0;  // times play() has been called

  // Starts over: clears what is flying, bursts now.
  void play();
  // Stops emitting and clears every particle.
  void stop();
  const std::vector<Particle>& particles() const { return particles_; }

  // Moves the effect on by `seconds` (the per-frame step uses scaled frame time).
  void simulate(float seconds);

  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void burst();
  Particle spawn(const Vec3& origin);
  float random01();

  std::vector<Particle> particles_;
  std::uint32_t rng_ = 1;
  int bursts_ = 0;  // bursts of the current play
};

}  // namespace engine
