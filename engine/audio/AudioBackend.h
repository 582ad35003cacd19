// Where the sound goes: the audio system hands a backend every playing source once a frame.
// The silent backend only keeps what it was given, so tests can see what would be heard.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class AudioClip;

// One playing source as the backend sees it this frame.
struct AudioVoice {
  std::uint64_t source = 0;  // stable id of the source for the life of the engine
  const AudioClip* clip = nullptr;
  double position = 0.0;  // seconds into the clip at the end of this frame
  float volume = 1.0f;    // the source's own volume, 0..1
  bool loop = false;
  bool restarted = false;  // played from the start during this frame
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Once a frame, after playback has advanced: the voices that play and the listener volume
  // (0..1) that scales them all. The span is valid only during the call.
  virtual void submit(std::span<const AudioVoice> voices, float listenerVolume) = 0;
};

class SilentAudioBackend final : public AudioBackend {
 public:
  void submit(std::span<const AudioVoice> voices, float listenerVolume) override {
    // assign() reuses the buffer once it has grown, so steady frames do not allocate.
    voices_.assign(voices.begin(), voices.end());
    listenerVolume_ = listenerVolume;
    ++frames_;
  }
  // What the last submission carried.
  const std::vector<AudioVoice>& voices() const { return voices_; }
  float listenerVolume() const { return listenerVolume_; }
  std::uint64_t frames() const { return frames_; }

 private:
  std::vector<AudioVoice> voices_;
  float listenerVolume_ = 1.0f;
  std::uint64_t frames_ = 0;
};

}  // namespace engine
