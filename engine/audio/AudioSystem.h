// The audio service: advances every playing source by unscaled frame time and hands the result
// to a backend (silent by default). Sound follows real time, so a slowed game keeps its music.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/EngineSystem.h"

namespace engine {

class AudioSource;
class Engine;

class AudioSystem : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Audio; }
  // Without a backend the silent one is used.
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend = nullptr);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  static AudioSystem* find(Engine& engine);

  // Global listener volume, 0..1 (clamped).
  float listenerVolume() const { return listenerVolume_; }
  void setListenerVolume(float v);

  AudioBackend& backend() { return *backend_; }
  // Swaps the backend (for instance to real output once a device is open).
  void setBackend(std::unique_ptr<AudioBackend> backend);

  // Sources that currently receive playback time.
  std::size_t sourceCount() const { return sources_.size(); }

  void endFrame(Engine& engine) override;

 private:
  friend class AudioSource;
  void add(AudioSource& source);
  void remove(AudioSource& source);

  std::unique_ptr<AudioBackend> backend_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioVoice> voices_;
  float listenerVolume_ = 1.0f;
  std::uint64_t nextId_ = 1;
};

}  // namespace engine
