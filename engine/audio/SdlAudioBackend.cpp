// Mixing. The game's clock and the sound card's drift apart; a voice keeps its own cursor and is
// only moved to the game's position when it starts mid-clip or drifts by more than a quarter
// second, so steady playback never jumps.
#include "engine/audio/SdlAudioBackend.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/audio/AudioClip.h"

namespace engine {

namespace {
constexpr float kRampPerFrame = 1.0f / 256.0f;  // about 6 ms from silence to full
constexpr double kMaxDrift = 0.25;              // seconds
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw AudioDeviceError(std::string("audio init: ") + SDL_GetError());
  auto backend = std::make_unique<SdlAudioBackend>(44100);
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioBackend::callback;
  want.userdata = backend.get();
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw AudioDeviceError("open audio output: " + reason);
  }
  backend->rate_ = have.freq;
  backend->device_ = device;
  SDL_PauseAudioDevice(device, 0);
  return backend;
}

SdlAudioBackend::SdlAudioBackend(int outputRate) : rate_(std::max(outputRate, 1)) {}

SdlAudioBackend::~SdlAudioBackend() {
  if (device_) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioBackend::lock() {
  if (device_) SDL_LockAudioDevice(device_);
}

void SdlAudioBackend::unlock() {
  if (device_) SDL_UnlockAudioDevice(device_);
}

void SdlAudioBackend::callback(void* self, std::uint8_t* stream, int bytes) {
  static_cast<SdlAudioBackend*>(self)->mix(reinterpret_cast<float*>(stream),
                                           bytes / static_cast<int>(2 * sizeof(float)));
}

void SdlAudioBackend::submit(std::span<const AudioVoice> voices, float listenerVolume) {
  lock();
  listener_ = std::clamp(listenerVolume, 0.0f, 1.0f);
  for (Slot& s : slots_) s.seen = false;
  for (const AudioVoice& v : voices) {
    if (!v.clip || v.clip->samples().empty()) continue;
    const double rate = static_cast<double>(v.clip->sampleRate());
    Slot* slot = nullptr;
    for (Slot& s : slots_)
      if (s.active && s.id == v.source && !s.stopping) slot = &s;
    const bool fresh = !slot || v.restarted || slot->clip != v.clip;
    if (fresh) {
      if (slot) slot->stopping = true;  // the old sound fades while the new one starts
      slot = nullptr;
      for (Slot& s : slots_)
        if (!s.active) {
          slot = &s;
          break;
        }
      if (!slot) continue;  // every slot busy: the newest sound waits for a free one
      *slot = Slot{};
      slot->id = v.source;
      slot->clip = v.clip;
      slot->active = true;
      // A voice heard for the first time mid-clip (a backend swapped in) joins where it is.
      slot->cursor = v.restarted ? 0.0 : v.position * rate;
    } else if (std::abs(slot->cursor / rate - v.position) > kMaxDrift && v.position < v.clip->duration()) {
      slot->cursor = v.position * rate;
    }
    slot->volume = std::clamp(v.volume, 0.0f, 1.0f);
    slot->loop = v.loop;
    slot->seen = true;
  }
  for (Slot& s : slots_)
    if (s.active && !s.seen) s.stopping = true;
  unlock();
}

std::size_t SdlAudioBackend::activeVoices() const {
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.active; }));
}

void SdlAudioBackend::mix(float* out, int frames) {
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  for (Slot& s : slots_) {
    if (!s.active) continue;
    const std::vector<float>& samples = s.clip->samples();
    const int channels = std::max(s.clip->channels(), 1);
    const auto length = static_cast<double>(samples.size() / static_cast<std::size_t>(channels));
    const double step = static_cast<double>(s.clip->sampleRate()) / static_cast<double>(rate_);
    for (int f = 0; f < frames; ++f) {
      const float target = s.stopping ? 0.0f : s.volume;
      s.gain += std::clamp(target - s.gain, -kRampPerFrame, kRampPerFrame);
      if (s.stopping && s.gain <= 0.0f) {
        s.active = false;
        break;
      }
      if (s.cursor >= length) {
        if (!s.loop || length <= 0.0) {
          s.active = false;
          break;
        }
        s.cursor = std::fmod(s.cursor, length);
      }
      const auto i0 = static_cast<std::size_t>(s.cursor);
      std::size_t i1 = i0 + 1;
      if (static_cast<double>(i1) >= length) i1 = s.loop ? 0 : i0;
      const auto t = static_cast<float>(s.cursor - static_cast<double>(i0));
      for (int ch = 0; ch < 2; ++ch) {
        const std::size_t c = static_cast<std::size_t>(std::min(ch, channels - 1));
        const float a = samples[i0 * static_cast<std::size_t>(channels) + c];
        const float b = samples[i1 * static_cast<std::size_t>(channels) + c];
        out[f * 2 + ch] += (a + (b - a) * t) * s.gain;
      }
      s.cursor += step;
    }
  }
  // The listener volume ramps too, so a mute does not click; a soft limit keeps sums in range.
  for (int f = 0; f < frames; ++f) {
    listenerGain_ += std::clamp(listener_ - listenerGain_, -kRampPerFrame, kRampPerFrame);
    for (int ch = 0; ch < 2; ++ch) {
      float& v = out[f * 2 + ch];
      v *= listenerGain_;
      const float m = std::abs(v);
      if (m > 0.8f) v = std::copysign(0.8f + 0.2f * std::tanh((m - 0.8f) / 0.2f), v);
    }
  }
}

}  // namespace engine
