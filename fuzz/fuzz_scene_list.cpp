// The scene list (scenes.json) through the parser a run uses, then the lookups a run makes.
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr const char* kLabel = "fuzz-scenes.json";
  try {
    const engine::SceneList list = engine::SceneList::parse(fuzz::text(data, size), kLabel);
    for (const auto& entry : list.entries()) {
      if (list.byIndex(entry.index) == nullptr || list.byName(entry.name) == nullptr)
        fuzz::broken("a listed scene that cannot be found", entry.name);
      list.find(entry.name);
    }
  } catch (const engine::SceneError& err) {
    fuzz::requireLocated(err.what(), kLabel);
  }
  return 0;
}
