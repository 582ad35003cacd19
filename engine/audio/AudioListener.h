// The ears of the scene. The listener volume is global: it scales every source of the app.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class AudioListener : public Component {
 public:
  static constexpr const char* kTypeName = "AudioListener";
  static void describe(TypeBuilder<AudioListener>& t) { t.op("setVolume", &AudioListener::setVolume); }

  // The global listener volume of this listener's engine (1 without an audio system).
  float volume() const;
  // Sets the global listener volume, clamped to 0..1; does nothing without an audio system.
  void setVolume(float v);
  // {"volume"}: the global listener volume, for state dumps.
  Json dumpState(const DumpOptions& options) const;
};

}  // namespace engine
