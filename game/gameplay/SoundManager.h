// Music, clicks and level jingles on three sources, so none cuts another off. One instance for
// the whole run of the app; a later duplicate removes its own object.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class SoundManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SoundManager";
  static void describe(engine::TypeBuilder<SoundManager>& t);

  // The game's own name for the single instance, kept letter for letter.
  static engine::Ref<SoundManager> _SoundManager;  // NOLINT(bugprone-reserved-identifier)

  std::shared_ptr<engine::AudioClip> mainMenuSound;
  std::shared_ptr<engine::AudioClip> gamePlaySound;
  std::shared_ptr<engine::AudioClip> buttonClick;
  std::shared_ptr<engine::AudioClip> levelFailed;
  std::shared_ptr<engine::AudioClip> levelComplete;
  // The sting of a guard seeing the player, on the effects source.
  std::shared_ptr<engine::AudioClip> alert;
  engine::Ref<engine::AudioSource> musicSource;
  engine::Ref<engine::AudioSource> sfxSource;
  engine::Ref<engine::AudioSource> levelFail_CompleteSource;
  engine::Ref<engine::AudioListener> CurrentAudioListener;

  void awake() override;

  // Effects volume (clicks and jingles) from "SFXVol" (1.0 when never stored).
  void sfxVolume();
  // Music volume: the level the scene asked for times "MusicVol" (1.0 when never stored).
  void musicVolume();
  // Global listener volume from "Vol" (1.0 when never stored).
  void changeVolume();
  void verifyAudioSources();
  void playMainMenuSounds();
  void playMainMenuSounds(float temp);
  void playGameplaySounds();
  void playGameplaySounds(float temp);
  void playButtonClickSound();
  void playLevelFailedSound();
  void playLevelCompleteSound();
  void playAlertSound();

 private:
  // Plays `clip` on `source` from its start; a missing source or clip is a scene fault, logged.
  void playOn(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip, const char* what);

  float musicLevel_ = 1.0f;  // the volume the playing scene asked for, before the player's setting
};

}  // namespace game
