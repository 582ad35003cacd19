// One line per animation component type.
#include "engine/anim/AnimTypes.h"

#include "engine/anim/TimelinePlayer.h"

namespace engine {

void registerAnimTypes(TypeRegistry& types) {
  types.add<TimelinePlayer>();
}

}  // namespace engine
