// The animation components, registered so scene files can name them.
#pragma once

#include "engine/core/TypeRegistry.h"

namespace engine {

void registerAnimTypes(TypeRegistry& types);

}  // namespace engine
