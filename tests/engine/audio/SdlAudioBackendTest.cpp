// The SDL mixer without a device: voices start from the top, loop, fade in and out instead of
// clicking, follow the listener volume, resample, and rejoin the game's clock only on real drift.
#include "engine/audio/SdlAudioBackend.h"

#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"

namespace engine {
namespace {

std::shared_ptr<AudioClip> constant(float value, int frames, int rate = 1000) {
  return std::make_shared<AudioClip>("c", static_cast<double>(frames) / rate,
                                     std::vector<float>(frames, value), rate);
}
// Frame i holds the value i: shows where the cursor is.
std::shared_ptr<AudioClip> ramp(int frames, int rate = 1000) {
  std::vector<float> s(static_cast<std::size_t>(frames));
  std::iota(s.begin(), s.end(), 0.0f);
  for (float& v : s) v /= static_cast<float>(frames);
  return std::make_shared<AudioClip>("r", static_cast<double>(frames) / rate, std::move(s), rate);
}

std::vector<float> run(SdlAudioBackend& b, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  b.mix(out.data(), frames);
  return out;
}

TEST(SdlAudioBackendTest, NewVoiceFadesInToItsVolumeOnBothChannels) {
  SdlAudioBackend b(1000);
  auto clip = constant(0.5f, 2000);
  AudioVoice v{1, clip.get(), 0.016, 0.5f, false, true};
  b.submit({&v, 1}, 1.0f);
  const auto out = run(b, 400);
  EXPECT_LT(out[0], 0.01f);                // no click at the start
  EXPECT_NEAR(out[799], 0.25f, 1e-4f);     // 0.5 * 0.5 once the ramp is done
  EXPECT_NEAR(out[798], out[799], 1e-6f);  // mono to both sides
}

TEST(SdlAudioBackendTest, RestartedVoiceStartsAtTheTopAndUnseenVoicesFadeOut) {
  SdlAudioBackend b(1000);
  auto clip = ramp(1000);
  AudioVoice v{7, clip.get(), 0.3, 1.0f, false, false};
  b.submit({&v, 1}, 1.0f);
  run(b, 300);  // joined mid-clip at 0.3 s: the cursor is near the end of the ramp now
  v.restarted = true;
  b.submit({&v, 1}, 1.0f);
  auto out = run(b, 300);
  EXPECT_LT(out[598], 0.35f);       // the restarted copy is back near the start...
  EXPECT_EQ(b.activeVoices(), 1u);  // ...and the old one has faded away
  b.submit({}, 1.0f);
  out = run(b, 300);
  EXPECT_NEAR(out[599], 0.0f, 1e-6f);
  EXPECT_EQ(b.activeVoices(), 0u);
}

TEST(SdlAudioBackendTest, LoopingVoiceWrapsAndOneShotEnds) {
  SdlAudioBackend b(1000);
  auto clip = constant(1.0f, 100);
  AudioVoice loop{1, clip.get(), 0.0, 1.0f, true, true};
  b.submit({&loop, 1}, 1.0f);
  auto out = run(b, 1000);
  EXPECT_NEAR(out[1998], 0.8f + 0.2f * std::tanh(1.0f),
              1e-3f);  // still sounding, ten loops on (soft-limited)
  SdlAudioBackend once(1000);
  AudioVoice shot{2, clip.get(), 0.0, 1.0f, false, true};
  once.submit({&shot, 1}, 1.0f);
  out = run(once, 400);
  EXPECT_EQ(out[2 * 150], 0.0f);
  EXPECT_EQ(once.activeVoices(), 0u);
}

TEST(SdlAudioBackendTest, ListenerVolumeScalesEverythingAndRamps) {
  SdlAudioBackend b(1000);
  auto clip = constant(0.5f, 5000);
  AudioVoice v{1, clip.get(), 0.0, 1.0f, true, true};
  b.submit({&v, 1}, 1.0f);
  run(b, 400);
  b.submit({&v, 1}, 0.0f);
  const auto out = run(b, 400);
  EXPECT_GT(out[0], 0.4f);  // not cut at once
  EXPECT_NEAR(out[799], 0.0f, 1e-6f);
}

TEST(SdlAudioBackendTest, ResamplesClipsToTheOutputRate) {
  SdlAudioBackend b(2000);  // twice the clip's rate: each clip frame lasts two output frames
  auto clip = ramp(1000);
  AudioVoice v{1, clip.get(), 0.0, 1.0f, false, true};
  b.submit({&v, 1}, 1.0f);
  const auto out = run(b, 1000);
  // After the fade-in: half a second of output is half the clip, value 0.25 (of 0..1).
  EXPECT_NEAR(out[2 * 500], 0.25f, 0.002f);
}

TEST(SdlAudioBackendTest, KeepsItsOwnClockUnlessTheGameDriftsFar) {
  SdlAudioBackend b(1000);
  auto clip = ramp(10000, 1000);
  AudioVoice v{1, clip.get(), 0.0, 1.0f, false, true};
  b.submit({&v, 1}, 1.0f);
  run(b, 1000);  // one second mixed
  v.restarted = false;
  v.position = 1.1;  // the game says 1.1 s: close enough, no jump
  b.submit({&v, 1}, 1.0f);
  auto out = run(b, 1);
  EXPECT_NEAR(out[0], 0.1f, 0.002f);
  v.position = 5.0;  // far off: rejoin
  b.submit({&v, 1}, 1.0f);
  out = run(b, 1);
  EXPECT_NEAR(out[0], 0.5f, 0.002f);
}

TEST(SdlAudioBackendTest, MoreVoicesThanSlotsAreDroppedNotCrashed) {
  SdlAudioBackend b(1000);
  auto clip = constant(0.01f, 1000);
  std::vector<AudioVoice> voices;
  for (std::uint64_t i = 1; i <= SdlAudioBackend::kMaxVoices + 8; ++i)
    voices.push_back({i, clip.get(), 0.0, 1.0f, true, true});
  b.submit(voices, 1.0f);
  EXPECT_EQ(b.activeVoices(), SdlAudioBackend::kMaxVoices);
}

}  // namespace
}  // namespace engine
