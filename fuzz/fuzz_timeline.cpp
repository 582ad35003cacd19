// Timeline files (assets/timelines) through the parser a run uses, then checked for the time order
// the player relies on.
#include "engine/anim/TimelineAsset.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr const char* kLabel = "FuzzCutscene.json";
  try {
    const auto asset = engine::TimelineAsset::parse(fuzz::text(data, size), "FuzzCutscene", kLabel);
    for (const auto& track : asset->transforms)
      for (std::size_t i = 1; i < track.keys.size(); ++i)
        if (track.keys[i].time < track.keys[i - 1].time)
          fuzz::broken("transform keys out of order", track.target);
    for (std::size_t i = 1; i < asset->signals.size(); ++i)
      if (asset->signals[i].time < asset->signals[i - 1].time) fuzz::broken("signals out of order", "");
  } catch (const engine::TimelineError& err) {
    fuzz::requireLocated(err.what(), "FuzzCutscene");
  }
  return 0;
}
