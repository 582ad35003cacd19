// Random input for soak runs (--random-input SEED): axes, key presses (Escape and P among them),
// drags and clicks on live objects, mostly on buttons so that a run wanders through the menus
// and into the levels. The same seed gives the same run.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace app {

class RandomInput {
 public:
  // `frames`: the length of the run, for the memory checkpoints.
  RandomInput(std::uint64_t seed, std::uint64_t frames);

  // Queues the input of `frame` (1 = the first). At a tenth of the run and at its last frame it
  // logs the resident memory ("random input: frame F, resident memory N kB"); at the last frame
  // also the scenes it went through and how often it entered each.
  void feed(std::uint64_t frame, engine::Engine& engine);

  // The process's resident memory in kB, 0 where it cannot be read.
  static std::uint64_t residentKilobytes();

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  void clickSomething(engine::Engine& engine);
  // Other fingers beside the primary pointer: they go down, wander, lift or are cancelled, so
  // every multi-touch path gets its share of the run.
  void moveOtherFingers(std::uint64_t frame, engine::Engine& engine);
  void report(std::uint64_t frame, engine::Engine& engine) const;

  std::mt19937_64 rng_;
  std::uint64_t frames_;
  std::optional<engine::Key> heldKey_;  // pressed last frame, released this one
  std::uint64_t pointerUpAt_ = 0;       // frame a drag ends; 0 while none runs
  std::string scene_;
  std::map<std::string, std::uint64_t> entered_;  // scene name -> times entered
  std::uint64_t clicks_ = 0, keys_ = 0, fingers_ = 0;
  // The other fingers draw from a generator of their own, so the primary pointer, keys and clicks
  // of a seed are the same as before they came in.
  std::mt19937_64 fingerRng_;
  struct Finger {
    int id = 0;              // 0 while this slot is free
    std::uint64_t upAt = 0;  // the frame it lifts
    engine::Vec2 at{0.0f};
  };
  std::array<Finger, 2> others_{};
  std::vector<engine::SceneObject*> live_, buttons_;  // reused by every click
};

}  // namespace app
