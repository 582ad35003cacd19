// The game's synthesized clips: lengths, levels, seamless loops, five different sounds.
#include "game/content/SynthesizedClips.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace game {
namespace {

// One row per clip. Both bounds are in seconds and inclusive, and loops picks which check the
// clip's end gets: the wrap-around step or the fade-out.
struct ClipCase {
  const char* name;
  std::shared_ptr<engine::AudioClip> (*make)();
  double minSeconds, maxSeconds;
  bool loops;
};

class SynthesizedClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SynthesizedClip, HasItsLengthALevelThatDoesNotClipAndLoopsWithoutASeam) {
  const auto clip = GetParam().make();
  EXPECT_EQ(clip->name(), GetParam().name);
  EXPECT_GE(clip->duration(), GetParam().minSeconds);
  EXPECT_LE(clip->duration(), GetParam().maxSeconds);
  const auto& s = clip->samples();
  // Rounds rather than truncates, because a duration kept as a fraction can multiply back to just
  // under a whole number of samples.
  ASSERT_EQ(s.size(), static_cast<std::size_t>(std::lround(clip->duration() * clip->sampleRate())));
  float peak = 0.0f;
  double energy = 0.0;
  for (float v : s) {
    // Checked before the peak: std::max keeps its first argument when compared with a NaN, so a
    // bad sample would leave the peak looking normal.
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::abs(v));
    energy += static_cast<double>(v) * static_cast<double>(v);
  }
  EXPECT_GT(peak, 0.3f);
  EXPECT_LE(peak, 1.0f);
  // The root mean square catches what the peak can't: a lone spike of 0.5 in 10,000 silent samples
  // passes the peak checks, but its root mean square is 0.005.
  EXPECT_GT(std::sqrt(energy / static_cast<double>(s.size())), 0.02);  // not near silence
  if (GetParam().loops) {
    // The step from the last sample to the first is no bigger than steps inside the clip.
    float biggest = 0.0f;
    for (std::size_t i = 1; i < s.size(); ++i) biggest = std::max(biggest, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), biggest);
  } else {
    EXPECT_LT(std::abs(s.back()), 0.01f);  // a one-shot fades out to silence
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, SynthesizedClip,
                         ::testing::Values(ClipCase{"MainMenuMusic", &synthesizeMenuMusic, 15, 30, true},
                                           ClipCase{"GameplayMusic", &synthesizeGameplayMusic, 12, 30, true},
                                           ClipCase{"ButtonClick", &synthesizeButtonClick, 0.03, 0.2, false},
                                           ClipCase{"LevelFailed", &synthesizeLevelFailed, 1.5, 4, false},
                                           ClipCase{"LevelComplete", &synthesizeLevelComplete, 1.5, 4,
                                                    false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SynthesizedClips, RegisteringKeepsClipsAlreadyThere) {
  engine::AssetRegistry assets;
  auto own = std::make_shared<engine::AudioClip>(kButtonClickClip, 0.1);
  assets.add(own);
  registerSynthesizedClips(assets);
  // Compares pointers, so a synthesized click registered under the same name would fail even at
  // the same length.
  EXPECT_EQ(assets.find<engine::AudioClip>(kButtonClickClip), own);
  // The clip already there must not stop the other four from being added.
  for (const char* n : {kMenuMusicClip, kGameplayMusicClip, kLevelFailedClip, kLevelCompleteClip})
    EXPECT_TRUE(assets.find<engine::AudioClip>(n)) << n;
}

}  // namespace
}  // namespace game
