// Seeded pseudo-random numbers: the same seed gives the same numbers on every machine, so
// headless runs that shake or scatter things stay reproducible.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Engine;

class Random {
 public:
  static constexpr std::uint64_t kDefaultSeed = 0x5167'4711'2026'0001ull;

  explicit Random(std::uint64_t seed = kDefaultSeed) : state_(seed) {}

  // The engine's shared generator, installed with the default seed on first use; install one
  // with `engine.emplaceService<Random>(seed)` beforehand for another sequence.
  static Random& of(Engine& engine);

  void setSeed(std::uint64_t seed) { state_ = seed; }
  std::uint64_t nextBits();
  // Uniform in [0, 1).
  float value();
  // Uniform in [min, max).
  float range(float min, float max) { return min + (max - min) * value(); }
  // Uniform inside the ball of radius 1 around the origin (its surface included).
  Vec3 insideUnitSphere();

 private:
  std::uint64_t state_;
};

}  // namespace engine
