// Animator controller files (assets/animators) through the reader a run uses, by way of a
// scratch file, then checked as the controller component would use them.
#include "engine/anim/AnimatorControllerAsset.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& file = fuzz::writeScratch("FuzzFigure.json", data, size);
  try {
    const auto asset = engine::AnimatorControllerAsset::readFile(file);
    const auto& states = asset->states();
    if (!states.empty() &&
        (asset->defaultState() < 0 || asset->defaultState() >= static_cast<int>(states.size())))
      fuzz::broken("a default state out of range", std::to_string(asset->defaultState()));
    for (const auto& t : asset->transitions())
      if (t.to < 0 || t.to >= static_cast<int>(states.size()) || t.from >= static_cast<int>(states.size()))
        fuzz::broken("a transition to a state that does not exist", std::to_string(t.to));
  } catch (const engine::AnimatorControllerError& err) {
    fuzz::requireLocated(err.what(), "FuzzFigure");
  }
  return 0;
}
