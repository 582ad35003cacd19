// A sound asset: its name, length and (for real output) its samples.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class AudioClip : public Asset {
 public:
  // `duration` in seconds (negative values count as 0). Samples are interleaved floats in -1..1;
  // the silent backend needs none.
  AudioClip(std::string name, double duration, std::vector<float> samples = {}, int sampleRate = 44100,
            int channels = 1)
      : Asset(std::move(name)),
        duration_(duration > 0.0 ? duration : 0.0),
        samples_(std::move(samples)),
        sampleRate_(sampleRate),
        channels_(channels) {}

  double duration() const { return duration_; }
  const std::vector<float>& samples() const { return samples_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }

 private:
  double duration_;
  std::vector<float> samples_;
  int sampleRate_;
  int channels_;
};

}  // namespace engine
