// The game's sounds, made in code at start-up so no audio file is needed: two music loops, a
// button click and the lost and won jingles. The engine only plays clips; these are content.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"

namespace game {

// The names scene files use for them.
inline constexpr const char* kMenuMusicClip = "MainMenuMusic";
inline constexpr const char* kGameplayMusicClip = "GameplayMusic";
inline constexpr const char* kButtonClickClip = "ButtonClick";
inline constexpr const char* kLevelFailedClip = "LevelFailed";
inline constexpr const char* kLevelCompleteClip = "LevelComplete";

// 44.1 kHz mono. The loops end where they begin, so they repeat without a seam.
std::shared_ptr<engine::AudioClip> synthesizeMenuMusic();
std::shared_ptr<engine::AudioClip> synthesizeGameplayMusic();
std::shared_ptr<engine::AudioClip> synthesizeButtonClick();
std::shared_ptr<engine::AudioClip> synthesizeLevelFailed();
std::shared_ptr<engine::AudioClip> synthesizeLevelComplete();

// Adds the five clips under the names above, unless assets of those names exist.
void registerSynthesizedClips(engine::AssetRegistry& assets);

}  // namespace game
