// The sounds of the game's feedback moments, made in code like the rest of its sounds: the
// sting when a guard sees the player.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"

namespace game {

// The name scene files use for it.
inline constexpr const char* kAlertClip = "Alert";

// 44.1 kHz mono: two short rising notes, sharp at the front, over in half a second.
std::shared_ptr<engine::AudioClip> synthesizeAlert();

// Adds the feedback clips under the names above, unless assets of those names exist.
void registerFeedbackClips(engine::AssetRegistry& assets);

}  // namespace game
