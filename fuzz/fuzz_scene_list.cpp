// The scene list (scenes.json) through its reader, by way of a scratch file.
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& file = fuzz::writeScratch("scenes.json", data, size);
  try {
    const engine::SceneList list = engine::SceneList::read(file);
    for (const auto& entry : list.entries()) {
      // Lookups are what a run does with the list next.
      if (list.byIndex(entry.index) == nullptr || list.byName(entry.name) == nullptr)
        fuzz::broken("a listed scene that cannot be found", entry.name);
      list.find(entry.name);
    }
  } catch (const engine::SceneError& err) {
    fuzz::requireLocated(err.what(), file.filename().string());
  }
  return 0;
}
