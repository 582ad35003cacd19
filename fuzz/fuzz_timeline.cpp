// Timeline files (assets/timelines) through the reader a run uses, by way of a scratch file.
#include "engine/anim/TimelineAsset.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& file = fuzz::writeScratch("FuzzCutscene.json", data, size);
  try {
    const auto asset = engine::TimelineAsset::readFile(file);
    // The player relies on keys and signals in time order.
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
