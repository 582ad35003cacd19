// The audio components, registered so scene files can name them.
#pragma once

#include "engine/core/TypeRegistry.h"

namespace engine {

void registerAudioTypes(TypeRegistry& types);

}  // namespace engine
