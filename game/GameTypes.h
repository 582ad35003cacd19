// Every game component type, registered with an engine so scene files can name them.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/TypeRegistry.h"

namespace game {

void registerGameTypes(engine::TypeRegistry& types);
// The game's content made in code: its palette of materials and its synthesized sounds.
void registerGameAssets(engine::AssetRegistry& assets);

}  // namespace game
