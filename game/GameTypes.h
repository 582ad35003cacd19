// Every game component type, registered with an engine so scene files can name them.
#pragma once

#include "engine/core/TypeRegistry.h"

namespace game {

void registerGameTypes(engine::TypeRegistry& types);

}  // namespace game
