// The palette keeps the look consistent across scenes; the alert cone is the same yellow turned red.
#include "game/content/Palette.h"

#include "engine/render/Material.h"

namespace game {

void registerPalette(engine::AssetRegistry& assets) {
  auto add = [&](const char* name, engine::Color color, bool unlit = false, bool doubleSided = false) {
    if (assets.find(name)) return;
    auto m = std::make_shared<engine::Material>(name, color);
    m->unlit = unlit;
    m->doubleSided = doubleSided;
    assets.add(std::move(m));
  };
  add("Floor", {0.93f, 0.9f, 0.84f, 1.0f});
  add("Wall", {0.36f, 0.42f, 0.55f, 1.0f});
  add("Obstacle", {0.95f, 0.55f, 0.25f, 1.0f});
  add("Player", {0.2f, 0.45f, 0.95f, 1.0f});
  add("Enemy", {0.9f, 0.2f, 0.2f, 1.0f});
  add("TaskZone", {0.25f, 0.85f, 0.45f, 0.45f}, true, true);
  add("ViewCone", {1.0f, 0.84f, 0.15f, 0.5f}, true, true);
  add("ViewConeAlert", {1.0f, 0.25f, 0.15f, 0.55f}, true, true);
}

}  // namespace game
