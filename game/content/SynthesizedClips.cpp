// Sound synthesis: a few oscillators with envelopes, written into buffers. Music renders notes
// into a loop buffer with wrap-around, so a note's tail that runs past the end sounds at the
// start, and the loop point cannot be heard.
#include "game/content/SynthesizedClips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace game {

using engine::AssetRegistry;
using engine::AudioClip;

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 2.0 * std::numbers::pi;

double midiHz(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

enum class Wave { Sine, Triangle, SoftSquare, Saw };

double oscillator(Wave w, double phase) {
  const double p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine: return std::sin(kTau * p);
    case Wave::Triangle: return 4.0 * std::abs(p - 0.5) - 1.0;
    // Odd harmonics that fall off fast: a square without the buzz.
    case Wave::SoftSquare:
      return (std::sin(kTau * p) + std::sin(3 * kTau * p) / 5.0 + std::sin(5 * kTau * p) / 12.0) * 0.85;
    case Wave::Saw: return 2.0 * p - 1.0;
  }
  return 0.0;
}

struct Note {
  double start;   // seconds
  double length;  // seconds held
  int pitch;      // MIDI note
  double gain;
  Wave wave;
  double attack = 0.01, release = 0.15;
  double decay = 0.0;  // > 0: plucked, falls by e every `decay` seconds
  double vibrato = 0.0;
};

class Track {
 public:
  Track(double seconds, bool loop) : samples_(static_cast<std::size_t>(seconds * kRate), 0.0f), loop_(loop) {}

  void add(const Note& n) {
    const double hz = midiHz(n.pitch);
    const double total = n.length + n.release;
    const auto count = static_cast<std::size_t>(total * kRate);
    const auto first = static_cast<std::size_t>(n.start * kRate);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kRate;
      double env = std::min(1.0, t / std::max(n.attack, 1e-4));
      if (n.decay > 0.0) env *= std::exp(-t / n.decay);
      if (t > n.length) env *= std::max(0.0, 1.0 - (t - n.length) / std::max(n.release, 1e-4));
      const double wobble = n.vibrato > 0.0 ? 1.0 + n.vibrato * std::sin(kTau * 5.5 * t) : 1.0;
      phase += hz * wobble / kRate;
      put(first + i, static_cast<float>(oscillator(n.wave, phase) * env * n.gain));
    }
  }
  // A soft tick of filtered noise (hi-hat, shaker).
  void tick(double start, double gain, double length = 0.04) {
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto count = static_cast<std::size_t>(length * kRate);
    double last = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      seed_ = seed_ * 1664525u + 1013904223u;
      const double noise = static_cast<double>(seed_ >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
      const double high = noise - last;  // crude high-pass: only the hiss
      last = noise;
      const double env = std::exp(-static_cast<double>(i) / (kRate * length * 0.25));
      put(first + i, static_cast<float>(high * env * gain));
    }
  }
  // A soft kick drum: a sine falling in pitch.
  void thump(double start, double gain) {
    const auto first = static_cast<std::size_t>(start * kRate);
    double phase = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.18 * kRate); ++i) {
      const double t = static_cast<double>(i) / kRate;
      phase += (45.0 + 90.0 * std::exp(-t * 30.0)) / kRate;
      put(first + i, static_cast<float>(std::sin(kTau * phase) * std::exp(-t * 16.0) * gain));
    }
  }
  // Peak at `peak`, and done.
  std::shared_ptr<AudioClip> finish(const char* name, double peak) {
    float top = 0.0f;
    for (float s : samples_) top = std::max(top, std::abs(s));
    if (top > 0.0f)
      for (float& s : samples_) s *= static_cast<float>(peak) / top;
    const double seconds = static_cast<double>(samples_.size()) / kRate;
    return std::make_shared<AudioClip>(name, seconds, std::move(samples_), kRate, 1);
  }

 private:
  void put(std::size_t i, float v) {
    if (loop_) {
      samples_[i % samples_.size()] += v;
    } else if (i < samples_.size()) {
      samples_[i] += v;
    }
  }
  std::vector<float> samples_;
  bool loop_;
  std::uint32_t seed_ = 12345;
};

// Chord tones as MIDI notes.
struct Chord {
  int root;
  int third;
  int fifth;
};

}  // namespace

std::shared_ptr<AudioClip> synthesizeMenuMusic() {
  // Bright and easy: C - G - Am - F at 100 beats a minute, twice; pad, plucked arpeggios, bass.
  const double beat = 0.6;
  const Chord chords[] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
  Track t(beat * 4 * 8, true);
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& c = chords[bar % 4];
    const double at = bar * 4 * beat;
    for (int tone : {c.root, c.third, c.fifth})
      t.add({at, 4 * beat - 0.1, tone, 0.07, Wave::Triangle, 0.25, 0.5});
    t.add({at, 2 * beat, c.root - 24, 0.22, Wave::Sine, 0.01, 0.2, 0.0});
    t.add({at + 2 * beat, 1.5 * beat, c.fifth - 24, 0.18, Wave::Sine, 0.01, 0.2, 0.0});
    const int arp[] = {c.root + 12, c.third + 12, c.fifth + 12, c.third + 12,
                       c.root + 24, c.fifth + 12, c.third + 12, c.fifth + 12};
    for (int k = 0; k < 8; ++k)
      t.add({at + k * beat / 2, beat / 2, arp[k], 0.16, Wave::Sine, 0.004, 0.3, 0.35});
    for (int k = 0; k < 4; ++k) t.tick(at + k * beat + beat / 2, 0.05);
  }
  // A little tune over the second pass.
  const int tune[] = {76, 74, 72, 74, 76, 76, 76, 0, 74, 74, 74, 0, 76, 79, 79, 0};
  for (int k = 0; k < 16; ++k)
    if (tune[k]) t.add({beat * 16 + k * beat, beat * 0.8, tune[k], 0.12, Wave::SoftSquare, 0.01, 0.15, 0.6});
  return t.finish(kMenuMusicClip, 0.55);
}

std::shared_ptr<AudioClip> synthesizeGameplayMusic() {
  // Sneaking: A minor at 120 beats a minute, a staccato bass walking in eighths, ticks and a
  // plucked motif; calm enough to play under the whole level.
  const double beat = 0.5;
  const Chord chords[] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 56, 59}};
  Track t(beat * 4 * 8, true);
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& c = chords[bar % 4];
    const double at = bar * 4 * beat;
    const int bass[] = {c.root - 24,  c.root - 24, c.root - 12,  c.root - 24,
                        c.fifth - 24, c.root - 24, c.third - 12, c.fifth - 24};
    for (int k = 0; k < 8; ++k)
      t.add({at + k * beat / 2, beat * 0.3, bass[k], 0.2, Wave::Triangle, 0.005, 0.05});
    for (int k = 0; k < 8; ++k) t.tick(at + k * beat / 2 + beat / 4, k % 2 ? 0.05 : 0.03, 0.03);
    t.thump(at, 0.35);
    t.thump(at + 2 * beat, 0.3);
    for (int tone : {c.root, c.fifth}) t.add({at, 4 * beat - 0.2, tone, 0.04, Wave::Sine, 0.4, 0.6});
    if (bar % 2 == 1) {
      const int motif[] = {c.root + 12, c.third + 12, c.fifth + 12, c.third + 12};
      for (int k = 0; k < 4; ++k)
        t.add({at + 2 * beat + k * beat / 2, beat / 2, motif[k], 0.12, Wave::Sine, 0.003, 0.2, 0.22});
    }
  }
  return t.finish(kGameplayMusicClip, 0.5);
}

std::shared_ptr<AudioClip> synthesizeButtonClick() {
  // A short round pop: a quick pitch drop and a breath of noise at the front.
  Track t(0.07, false);
  const auto n = static_cast<std::size_t>(0.07 * kRate);
  std::vector<float> s(n, 0.0f);
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double time = static_cast<double>(i) / kRate;
    phase += (1400.0 - 700.0 * std::min(1.0, time / 0.03)) / kRate;
    s[i] = static_cast<float>(std::sin(kTau * phase) * std::exp(-time * 70.0) * std::min(1.0, time / 0.0015));
  }
  t.tick(0.0, 0.25, 0.008);
  auto clip = t.finish(kButtonClickClip, 1.0);
  std::vector<float> mixed = clip->samples();
  for (std::size_t i = 0; i < n && i < mixed.size(); ++i) mixed[i] = mixed[i] * 0.3f + s[i] * 0.6f;
  return std::make_shared<AudioClip>(kButtonClickClip, clip->duration(), std::move(mixed), kRate, 1);
}

std::shared_ptr<AudioClip> synthesizeLevelFailed() {
  // The sad trombone: four falling steps, the last one long and wobbling.
  Track t(2.9, false);
  const int steps[] = {67, 66, 65, 64};
  for (int k = 0; k < 4; ++k) {
    const bool last = k == 3;
    for (int layer : {0, 12})
      t.add({k * 0.42, last ? 1.1 : 0.36, steps[k] - 12 + layer, layer ? 0.08 : 0.22, Wave::SoftSquare, 0.03,
             0.25, 0.0, last ? 0.02 : 0.004});
  }
  t.add({1.26, 1.1, 40, 0.15, Wave::Sine, 0.05, 0.3});
  return t.finish(kLevelFailedClip, 0.6);
}

std::shared_ptr<AudioClip> synthesizeLevelComplete() {
  // A rising fanfare: a quick major arpeggio, then a held chord with a shimmer on top.
  Track t(2.4, false);
  const int run[] = {72, 76, 79, 84};
  for (int k = 0; k < 4; ++k) t.add({k * 0.12, 0.14, run[k], 0.2, Wave::SoftSquare, 0.005, 0.08});
  for (int tone : {72, 76, 79, 84}) t.add({0.5, 1.1, tone, 0.12, Wave::Triangle, 0.01, 0.6, 0.0, 0.004});
  t.add({0.5, 1.1, 48, 0.2, Wave::Sine, 0.01, 0.6});
  for (int k = 0; k < 6; ++k)
    t.add({0.55 + k * 0.1, 0.1, 88 + (k % 2) * 3, 0.05, Wave::Sine, 0.002, 0.3, 0.12});
  return t.finish(kLevelCompleteClip, 0.6);
}

void registerSynthesizedClips(AssetRegistry& assets) {
  auto add = [&](const char* name, std::shared_ptr<AudioClip> (*make)()) {
    if (!assets.find(name)) assets.add(make());
  };
  add(kMenuMusicClip, &synthesizeMenuMusic);
  add(kGameplayMusicClip, &synthesizeGameplayMusic);
  add(kButtonClickClip, &synthesizeButtonClick);
  add(kLevelFailedClip, &synthesizeLevelFailed);
  add(kLevelCompleteClip, &synthesizeLevelComplete);
}

}  // namespace game
