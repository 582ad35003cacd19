// The main menu: coin balance, menu music, first-run coins, the sound toggle, the settings
// dialog, play (a progress load of the level selection), quit and the three external pages.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class MainMenu_Manager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "MainMenu_Manager";
  static void describe(engine::TypeBuilder<MainMenu_Manager>& t);

  static engine::Ref<MainMenu_Manager> mmsh;

  bool isLoading = false;
  engine::Ref<engine::Image> LoadingBar;
  engine::Ref<engine::Text> loading_Text;
  engine::Ref<engine::SceneObject> loadingPanel;
  engine::Ref<engine::SceneObject> settingsDialoug;
  // "Quit Sightline?": what the quit button and the back key open before the app quits.
  engine::Ref<engine::SceneObject> quitDialoug;
  engine::Ref<engine::Image> soundButton;
  std::string soundOn;
  std::string SoundOff;
  engine::Ref<engine::Text> UserCoinsText;

  void start() override;
  void afterUpdate() override;

  void OnStart();
  void updateCoins();
  void PlayButtonClickSound();
  void settingsDialougStatus(bool temp);
  void quitDialougStatus(bool temp);
  void Play();
  void SoundToggle();
  void Exitbtn();
  void OpenPrivacyLink();
  void OpenMoreapps();
  void rateUsApp();

  bool soundIsOn() const { return soundState; }

 private:
  engine::Routine LoadScene();
  float listenerVolume() const;
  void setListenerVolume(float volume);

  bool soundState = true;
};

}  // namespace game
