// Animator controller files (assets/animators) through the parser a run uses, then checked as the
// controller component relies on them.
#include "engine/anim/AnimatorControllerAsset.h"
#include "fuzz/FuzzSupport.h"

// Feeds the fuzzed bytes to the controller parser and, when they parse, checks that state indices
// stay in range; an AnimatorControllerError is a normal outcome if its message is short and names
// the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr const char* kLabel = "FuzzFigure.json";
  try {
    const auto asset = engine::AnimatorControllerAsset::parse(fuzz::text(data, size), "FuzzFigure", kLabel);
    const auto& states = asset->states();
    const int count = static_cast<int>(states.size());
    // A controller without states may carry any default; with 3 states only 0 to 2 pass.
    if (!states.empty() && (asset->defaultState() < 0 || asset->defaultState() >= count))
      fuzz::broken("a default state out of range", std::to_string(asset->defaultState()));
    // A source of -1 is allowed, a target of -1 is not.
    for (const auto& t : asset->transitions())
      if (t.to < 0 || t.to >= count || t.from < -1 || t.from >= count)
        fuzz::broken("a transition between states that do not exist", std::to_string(t.to));
  } catch (const engine::AnimatorControllerError& err) {
    fuzz::requireLocated(err.what(), "FuzzFigure");
  }
  return 0;
}
