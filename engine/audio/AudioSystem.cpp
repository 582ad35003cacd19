// The audio service. Sources register while they are active and enabled; each frame ends with
// their playback moved on by the unscaled frame time and the playing ones handed to the backend.
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<SilentAudioBackend>()) {}

AudioSystem::~AudioSystem() {
  for (AudioSource* s : sources_) s->system_ = nullptr;
}

AudioSystem* AudioSystem::find(Engine& engine) {
  return engine.findService<AudioSystem>();
}

void AudioSystem::setListenerVolume(float v) {
  listenerVolume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
}

void AudioSystem::add(AudioSource& source) {
  if (source.system_ == this) return;
  source.system_ = this;
  if (source.id_ == 0) source.id_ = nextId_++;
  sources_.push_back(&source);
}

void AudioSystem::remove(AudioSource& source) {
  if (source.system_ != this) return;
  source.system_ = nullptr;
  auto it = std::find(sources_.begin(), sources_.end(), &source);
  if (it != sources_.end()) {
    *it = sources_.back();
    sources_.pop_back();
  }
}

void AudioSystem::endFrame(Engine& engine) {
  const double dt = static_cast<double>(engine.time().unscaledDeltaTime());
  voices_.clear();
  for (AudioSource* s : sources_) {
    const bool restarted = s->restarted_;
    s->advance(dt);
    if (!s->playing_) continue;
    voices_.push_back({s->id_, s->clip.get(), s->time_, s->volume_, s->loop, restarted});
  }
  backend_->submit(voices_, listenerVolume_);
}

}  // namespace engine
