// The game's look: its shared materials, named so scene files can use them ("Player", "Enemy",
// "ViewCone", ...). The engine only knows materials; which ones the game has is content.
#pragma once

#include "engine/core/Asset.h"

namespace game {

// A light floor, slate walls, a blue player, red enemies, yellow view cones; materials already
// registered under one of these names are kept.
void registerPalette(engine::AssetRegistry& assets);

}  // namespace game
