// SplitMix64 steps: tiny state, well mixed output, and defined to the bit, unlike the standard
// library's distributions, whose results differ between implementations.
#include "engine/core/Random.h"

#include "engine/core/Engine.h"

namespace engine {

Random& Random::of(Engine& engine) {
  if (Random* r = engine.findService<Random>()) return *r;
  return engine.emplaceService<Random>();
}

std::uint64_t Random::nextBits() {
  std::uint64_t z = (state_ += 0x9E37'79B9'7F4A'7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBull;
  return z ^ (z >> 31);
}

float Random::value() {
  // The top 24 bits fill a float's mantissa exactly, so 1 is never reached.
  return static_cast<float>(nextBits() >> 40) * (1.0f / 16777216.0f);
}

Vec3 Random::insideUnitSphere() {
  // Points of the enclosing cube outside the ball are thrown away: about half of the draws.
  for (;;) {
    const Vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace engine
