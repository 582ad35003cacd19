// A plain additive synthesis: each note is a few odd harmonics under a fast attack and an
// exponential fall, so the sting cuts through the gameplay music without a long tail.
#include "game/gameplay/FeedbackClips.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace game {

namespace {
constexpr int kRate = 44100;
constexpr double kTau = 2.0 * std::numbers::pi;

void addNote(std::vector<float>& out, double start, double length, double hz, double gain) {
  const auto first = static_cast<std::size_t>(start * kRate);
  const auto count = static_cast<std::size_t>(length * kRate);
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = std::min(1.0, t / 0.004) * std::exp(-t * 9.0);
    const double p = kTau * hz * t;
    const double tone = std::sin(p) + std::sin(3.0 * p) / 4.0 + std::sin(5.0 * p) / 10.0;
    out[first + i] += static_cast<float>(tone * envelope * gain);
  }
}
}  // namespace

std::shared_ptr<engine::AudioClip> synthesizeAlert() {
  const double seconds = 0.55;
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate), 0.0f);
  addNote(samples, 0.0, 0.16, 987.77, 0.5);    // B5
  addNote(samples, 0.12, 0.43, 1479.98, 0.6);  // F#6, a fifth up: "!"
  float top = 0.0f;
  for (float s : samples) top = std::max(top, std::abs(s));
  if (top > 0.0f)
    for (float& s : samples) s *= 0.7f / top;
  return std::make_shared<engine::AudioClip>(kAlertClip, seconds, std::move(samples), kRate, 1);
}

void registerFeedbackClips(engine::AssetRegistry& assets) {
  if (!assets.find(kAlertClip)) assets.add(synthesizeAlert());
}

}  // namespace game
