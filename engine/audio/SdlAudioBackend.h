// Real sound through SDL's own audio output: the frame's voices are copied into a fixed table
// under the device lock, and the device's callback mixes them (stereo float, linear resampling,
// short gain ramps against clicks) without allocating or taking any other lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "engine/audio/AudioBackend.h"

namespace engine {

class AudioClip;

// The output device could not be opened; the text gives SDL's reason.
class AudioDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SdlAudioBackend final : public AudioBackend {
 public:
  static constexpr std::size_t kMaxVoices = 32;

  // Opens the default output device and starts it. Throws AudioDeviceError.
  static std::unique_ptr<SdlAudioBackend> open();
  // A mixer without a device, at this output rate: tests call mix() themselves.
  explicit SdlAudioBackend(int outputRate);
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  void submit(std::span<const AudioVoice> voices, float listenerVolume) override;

  int outputRate() const { return rate_; }
  bool hasDevice() const { return device_ != 0; }
  // Mixes `frames` stereo frames (interleaved left, right) into `out`, overwriting it; what the
  // device's callback does.
  void mix(float* out, int frames);
  // Voices being mixed now (fading out ones included).
  std::size_t activeVoices() const;

 private:
  struct Slot {
    std::uint64_t id = 0;
    const AudioClip* clip = nullptr;
    double cursor = 0.0;  // clip frames
    float volume = 0.0f;  // target
    float gain = 0.0f;    // ramps towards volume, or to 0 when stopping
    bool loop = false;
    bool active = false;
    bool stopping = false;
    bool seen = false;
  };
  static void callback(void* self, std::uint8_t* stream, int bytes);
  void lock();
  void unlock();

  std::array<Slot, kMaxVoices> slots_{};
  float listener_ = 1.0f;
  float listenerGain_ = 1.0f;
  int rate_ = 44100;
  std::uint32_t device_ = 0;
};

}  // namespace engine
