// The listener forwards to the audio system, which owns the one global volume.
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace engine {

float AudioListener::volume() const {
  const AudioSystem* sys = AudioSystem::find(engine());
  return sys ? sys->listenerVolume() : 1.0f;
}

Json AudioListener::dumpState(const DumpOptions&) const {
  return Json{{"volume", detail::writeFloat(static_cast<double>(volume()))}};
}

void AudioListener::setVolume(float v) {
  if (AudioSystem* sys = AudioSystem::find(engine())) sys->setListenerVolume(v);
}

}  // namespace engine
