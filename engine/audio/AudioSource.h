// A sound source on a scene object: plays one clip at a time, once or looping.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  static void describe(TypeBuilder<AudioSource>& t);

  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  // Plays the clip when the source is created.
  bool playOnAwake = true;

  float volume() const { return volume_; }
  // Clamped to 0..1.
  void setVolume(float v);

  // Plays the clip from its start, also when it is playing already. Without a clip nothing plays.
  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  // Seconds into the clip; 0 when stopped.
  double time() const { return time_; }
  // How many times play() started the clip; lets tools tell a restart from a running clip.
  std::uint64_t playCount() const { return playCount_; }

  // {"playing", "time", "playCount"} for state dumps.
  Json dumpState(const DumpOptions& options) const;

  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioSystem;
  // Called by the audio system once a frame with unscaled seconds.
  void advance(double seconds);

  float volume_ = 1.0f;
  bool playing_ = false;
  bool restarted_ = false;
  double time_ = 0.0;
  std::uint64_t playCount_ = 0;
  std::uint64_t id_ = 0;
  AudioSystem* system_ = nullptr;
};

}  // namespace engine
