// The sound manager. Every play starts its clip from the beginning, even the clip already playing.
#include "game/gameplay/SoundManager.h"

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "game/Prefs.h"

namespace game {

// Empty until the first instance wakes; `awake` tests it to tell that instance from a duplicate.
engine::Ref<SoundManager> SoundManager::_SoundManager;

// Both play methods that take an optional level are registered twice under one name, so each needs
// a cast to pick its overload.
void SoundManager::describe(engine::TypeBuilder<SoundManager>& t) {
  t.field("mainMenuSound", &SoundManager::mainMenuSound)
      .field("gamePlaySound", &SoundManager::gamePlaySound)
      .field("buttonClick", &SoundManager::buttonClick)
      .field("levelFailed", &SoundManager::levelFailed)
      .field("levelComplete", &SoundManager::levelComplete)
      .field("alert", &SoundManager::alert)
      .field("musicSource", &SoundManager::musicSource)
      .field("sfxSource", &SoundManager::sfxSource)
      .field("levelFail_CompleteSource", &SoundManager::levelFail_CompleteSource)
      .field("CurrentAudioListener", &SoundManager::CurrentAudioListener)
      .op("sfxVolume", &SoundManager::sfxVolume)
      .op("musicVolume", &SoundManager::musicVolume)
      .op("changeVolume", &SoundManager::changeVolume)
      .op("verifyAudioSources", &SoundManager::verifyAudioSources)
      .op("playMainMenuSounds", static_cast<void (SoundManager::*)()>(&SoundManager::playMainMenuSounds))
      .op("playMainMenuSounds", static_cast<void (SoundManager::*)(float)>(&SoundManager::playMainMenuSounds))
      .op("playGameplaySounds", static_cast<void (SoundManager::*)()>(&SoundManager::playGameplaySounds))
      .op("playGameplaySounds", static_cast<void (SoundManager::*)(float)>(&SoundManager::playGameplaySounds))
      .op("playButtonClickSound", &SoundManager::playButtonClickSound)
      .op("playLevelFailedSound", &SoundManager::playLevelFailedSound)
      .op("playLevelCompleteSound", &SoundManager::playLevelCompleteSound)
      .op("playAlertSound", &SoundManager::playAlertSound);
}

// Of the three volume settings, just the effects one is applied here; music and listener volume
// wait for their own calls.
void SoundManager::awake() {
  if (!_SoundManager) {
    _SoundManager = this;
  } else {
    engine().destroy(object());
  }
  engine().keepAcrossLoads(object());
  verifyAudioSources();
  // The player's stored sound setting holds from the first click on.
  if (_SoundManager == this) sfxVolume();
}

// Music alone loops; clicks and jingles end by themselves. An unset source is skipped silently
// here and reported when `playOn` needs it.
void SoundManager::verifyAudioSources() {
  if (auto* s = musicSource.get()) {
    s->playOnAwake = false;
    s->loop = true;
  }
  if (auto* s = sfxSource.get()) {
    s->playOnAwake = false;
    s->loop = false;
  }
  if (auto* s = levelFail_CompleteSource.get()) {
    s->playOnAwake = false;
    s->loop = false;
  }
}

// The setting is read at the moment of the call, so a changed "SFXVol" is not heard until this
// runs again.
void SoundManager::sfxVolume() {
  const float volume = prefs(*this).getFloat("SFXVol", 1.0f);
  if (auto* s = sfxSource.get()) s->setVolume(volume);
  if (auto* s = levelFail_CompleteSource.get()) s->setVolume(volume);
}

// The scene's level stays apart from the player's setting, so repeated calls don't compound: level
// 0.5 with "MusicVol" 0.4 gives 0.2, and raising the setting to 1.0 gives 0.5 again.
void SoundManager::musicVolume() {
  if (auto* s = musicSource.get()) s->setVolume(musicLevel_ * prefs(*this).getFloat("MusicVol", 1.0f));
}

void SoundManager::changeVolume() {
  const float volume = prefs(*this).getFloat("Vol", 1.0f);
  if (auto* audio = engine::AudioSystem::find(engine())) audio->setListenerVolume(volume);
}

// A missing source ends the call, but a missing clip is just a warning: the source's former clip
// is still replaced by the null one, so the old sound is not played in its place.
void SoundManager::playOn(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip,
                          const char* what) {
  if (!source) {
    engine().log().error("SoundManager on '" + object().path() + "': no source for the " + what);
    return;
  }
  if (!clip) engine().log().warning("SoundManager on '" + object().path() + "': no clip for the " + what);
  source->clip = clip;
  source->play();
}

// Leaves `musicLevel_` and the source's volume as the last caller set them.
void SoundManager::playMainMenuSounds() {
  playOn(musicSource.get(), mainMenuSound, "menu music");
}

void SoundManager::playMainMenuSounds(float temp) {
  playMainMenuSounds();
  // Must be stored before `musicVolume`, which multiplies by it.
  musicLevel_ = temp;
  musicVolume();
}

// Shares its source with the menu music, so starting either replaces the other's clip.
void SoundManager::playGameplaySounds() {
  playOn(musicSource.get(), gamePlaySound, "gameplay music");
}

// `temp` outlasts this call: later `musicVolume` calls keep scaling by it until another level is
// given.
void SoundManager::playGameplaySounds(float temp) {
  playGameplaySounds();
  musicLevel_ = temp;
  musicVolume();
}

void SoundManager::playButtonClickSound() {
  playOn(sfxSource.get(), buttonClick, "click");
}

void SoundManager::playLevelFailedSound() {
  playOn(levelFail_CompleteSource.get(), levelFailed, "level-failed jingle");
}

void SoundManager::playLevelCompleteSound() {
  playOn(levelFail_CompleteSource.get(), levelComplete, "level-complete jingle");
}

// Uses the click's source, so it follows "SFXVol", and a click played after it takes over the
// clip.
void SoundManager::playAlertSound() {
  playOn(sfxSource.get(), alert, "alert");
}

}  // namespace game
