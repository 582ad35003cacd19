// The game's sounds, made in code at start-up so no audio file is needed: two music loops, a
// button click and the lost and won jingles.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"

namespace engine {

// The names scene files use for them.
inline constexpr const char* kMenuMusicClip = "MainMenuMusic";
inline constexpr const char* kGameplayMusicClip = "GameplayMusic";
inline constexpr const char* kButtonClickClip = "ButtonClick";
inline constexpr const char* kLevelFailedClip = "LevelFailed";
inline constexpr const char* kLevelCompleteClip = "LevelComplete";

// 44.1 kHz mono. The loops end where they begin, so they repeat without a seam.
std::shared_ptr<AudioClip> synthesizeMenuMusic();
std::shared_ptr<AudioClip> synthesizeGameplayMusic();
std::shared_ptr<AudioClip> synthesizeButtonClick();
std::shared_ptr<AudioClip> synthesizeLevelFailed();
std::shared_ptr<AudioClip> synthesizeLevelComplete();

// Adds the five clips under the names above, unless assets of those names exist.
void registerSynthesizedClips(AssetRegistry& assets);

}  // namespace engine
