// One line per audio component type.
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace engine {

void registerAudioTypes(TypeRegistry& types) {
  types.add<AudioSource>();
  types.add<AudioListener>();
}

}  // namespace engine
