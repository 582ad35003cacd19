// Scene files through the loader a run uses: JSON, templates and includes expanded against the
// real assets, then every object, component and field built (not live: no callbacks run).
#include <memory>

#include "app/Runtime.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/scene/SceneDefinition.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneFactory.h"
#include "fuzz/FuzzSupport.h"

namespace {
constexpr const char* kLabel = "fuzz-scene.json";

app::RuntimeConfig config() {
  app::RuntimeConfig c;
  c.assetsRoot = fuzz::assetsRoot();
  c.consoleLog = false;
  c.network = "offline";
  c.launchPages = false;
  return c;
}

app::Runtime& runtime() {
  static app::Runtime r(config());
  return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Engine& e = runtime().engine();
  engine::Scene& scene = e.createScene("Fuzz", -1);
  try {
    const engine::SceneDefinition def =
        engine::parseScene(fuzz::text(data, size), kLabel, fuzz::assetsRoot());
    engine::SceneFactory(e).build(def, scene);
  } catch (const engine::SceneError& err) {
    // Mistakes inside an included template are reported against that file, not the scene.
    if (err.file().empty()) fuzz::broken("a scene error without a file", err.what());
    fuzz::requireShort(err.what());
  }
  e.unloadScene(scene);
  return 0;
}
