// Sources keep their own playback state; the audio system moves it on with real time.
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace engine {

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("volume", &AudioSource::volume_)
      .op("play", &AudioSource::play)
      .op("stop", &AudioSource::stop)
      .op("setVolume", &AudioSource::setVolume);
}

Json AudioSource::dumpState(const DumpOptions&) const {
  return Json{{"playing", playing_}, {"time", detail::writeFloat(time_)}, {"playCount", playCount_}};
}

void AudioSource::setVolume(float v) {
  volume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::play() {
  if (!clip) {
    stop();
    return;
  }
  playing_ = true;
  restarted_ = true;
  time_ = 0.0;
  ++playCount_;
}

void AudioSource::stop() {
  playing_ = false;
  restarted_ = false;
  time_ = 0.0;
}

void AudioSource::awake() {
  setVolume(volume_);
  if (playOnAwake) play();
}

void AudioSource::onEnable() {
  if (AudioSystem* sys = AudioSystem::find(engine())) sys->add(*this);
}

void AudioSource::onDisable() {
  // A source that leaves the scene (deactivated, disabled, destroyed) falls silent.
  stop();
  if (system_) system_->remove(*this);
}

void AudioSource::advance(double seconds) {
  if (!playing_) return;
  if (!clip) {
    stop();
    return;
  }
  // The frame in which a clip (re)started ends at its beginning.
  if (restarted_) {
    restarted_ = false;
    return;
  }
  const double length = clip->duration();
  time_ += seconds;
  if (time_ < length) return;
  if (loop && length > 0.0) {
    time_ = std::fmod(time_, length);
  } else {
    stop();
  }
}

}  // namespace engine
