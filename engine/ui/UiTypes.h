// The interface components, registered so scene files can name them.
#pragma once

#include "engine/core/TypeRegistry.h"

namespace engine {

void registerUiTypes(TypeRegistry& types);

}  // namespace engine
