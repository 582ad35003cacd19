// The main menu. The sound button's face is taken from the listener volume when the menu opens:
// a menu created after muting must not show "on" while the game is silent.
#include "game/menus/MainMenu_Manager.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/platform/AppServices.h"
#include "game/Prefs.h"
#include "game/gameplay/SoundManager.h"
#include "game/gameplay/StoreScriptHandler.h"
#include "game/menus/ProgressLoad.h"

namespace game {

// Runs the main menu from its opening to the jump into level selection. start() claims the shared
// reference if it is free, matches the sound button to the listener volume and calls OnStart(),
// which resets the time scale, starts the music and brings the coin balance up to date. Buttons
// reach the other methods through the names registered in describe(). Audio, app services, the
// sound manager and the store script are each looked up at the point of use, and the action is
// skipped when one is absent.
engine::Ref<MainMenu_Manager> MainMenu_Manager::mmsh;

namespace {
constexpr float kMenuMusicVolume = 1.0f;
constexpr std::int32_t kFirstRunCoins = 10000;
// Counted per frame, not per second: an empty bar needs about 167 frames to fill, so the duration
// depends on the frame rate.
constexpr float kBarStepPerFrame = 0.006f;
// A scene index written as text, because progressLoad() receives its target as a string, as it
// does when the level selection passes a scene name.
constexpr const char* kLevelSelectionIndex = "2";
}  // namespace

void MainMenu_Manager::describe(engine::TypeBuilder<MainMenu_Manager>& t) {
  using M = MainMenu_Manager;
  t.field("isLoading", &M::isLoading)
      .field("LoadingBar", &M::LoadingBar)
      .field("loading_Text", &M::loading_Text)
      .field("loadingPanel", &M::loadingPanel)
      .field("settingsDialoug", &M::settingsDialoug)
      .field("quitDialoug", &M::quitDialoug)
      .field("soundButton", &M::soundButton)
      .field("soundOn", &M::soundOn)
      .field("SoundOff", &M::SoundOff)
      .field("UserCoinsText", &M::UserCoinsText)
      .op("OnStart", &M::OnStart)
      .op("updateCoins", &M::updateCoins)
      .op("PlayButtonClickSound", &M::PlayButtonClickSound)
      .op("settingsDialougStatus", &M::settingsDialougStatus)
      .op("quitDialougStatus", &M::quitDialougStatus)
      .op("Play", &M::Play)
      .op("SoundToggle", &M::SoundToggle)
      .op("Exitbtn", &M::Exitbtn)
      .op("OpenPrivacyLink", &M::OpenPrivacyLink)
      .op("OpenMoreapps", &M::OpenMoreapps)
      .op("rateUsApp", &M::rateUsApp);
}

// Without an audio system the volume reads as full, so the button shows the "on" face.
float MainMenu_Manager::listenerVolume() const {
  const engine::AudioSystem* audio = engine::AudioSystem::find(engine());
  return audio ? audio->listenerVolume() : 1.0f;
}

void MainMenu_Manager::setListenerVolume(float volume) {
  if (engine::AudioSystem* audio = engine::AudioSystem::find(engine())) audio->setListenerVolume(volume);
}

void MainMenu_Manager::start() {
  // A menu of an unloaded scene reads absent here, so the new menu takes over.
  if (!mmsh) mmsh = this;
  // Any volume above zero counts as on, so a listener at 0.3 still shows the "on" face.
  soundState = listenerVolume() > 0.0f;
  if (soundButton) soundButton->sprite = soundState ? soundOn : SoundOff;
  OnStart();
}

void MainMenu_Manager::OnStart() {
  // The time scale belongs to the engine, not to the scene, so a level left while paused would
  // otherwise slow the menu too.
  engine().time().setTimeScale(1.0f);
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playMainMenuSounds(kMenuMusicVolume);
  auto& store = prefs(*this);
  // The flag is used up here: once the menu has opened, it no longer reads 1.
  if (store.getInt("ComingFromGP", 0) == 1) store.setInt("ComingFromGP", 0);
  // No first-run check is made on this side; the amount is passed at every opening. The call comes
  // before updateCoins() so that the label includes any coins it adds.
  if (StoreScriptHandler::storeScript) StoreScriptHandler::storeScript->firstTimeComing(kFirstRunCoins);
  updateCoins();
}

void MainMenu_Manager::updateCoins() {
  if (StoreScriptHandler::storeScript && UserCoinsText)
    UserCoinsText->text = std::to_string(StoreScriptHandler::storeScript->getTotalEarnedCoins());
}

void MainMenu_Manager::afterUpdate() {
  // The bar moves here only while isLoading is set, which Play() does not do; its load gets the
  // bar through progressLoad().
  if (!isLoading || !LoadingBar) return;
  LoadingBar->setFillAmount(LoadingBar->fillAmount() + kBarStepPerFrame);
  if (LoadingBar->fillAmount() == 1.0f) isLoading = false;
}

void MainMenu_Manager::PlayButtonClickSound() {
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playButtonClickSound();
}

void MainMenu_Manager::settingsDialougStatus(bool temp) {
  if (settingsDialoug) settingsDialoug->setActive(temp);
}

void MainMenu_Manager::quitDialougStatus(bool temp) {
  if (quitDialoug) quitDialoug->setActive(temp);
}

void MainMenu_Manager::Play() {
  startRoutine(LoadScene());
}

engine::Routine MainMenu_Manager::LoadScene() {
  return progressLoad(*this, loadingPanel, loading_Text, LoadingBar, kLevelSelectionIndex);
}

// Flips the remembered state without asking the listener for its volume. Turning sound back on
// sets full volume, not the earlier level: a listener at 0.4 goes to 0 and then to 1. Nothing is
// written to the store, and the next menu reads its state from the listener again.
void MainMenu_Manager::SoundToggle() {
  const bool wasOn = soundState;
  soundState = !wasOn;
  if (wasOn) {
    if (soundButton) soundButton->sprite = SoundOff;
    setListenerVolume(0.0f);
  } else {
    if (soundButton) soundButton->sprite = soundOn;
    setListenerVolume(1.0f);
  }
}

// Quits at once without asking; the question belongs to the quit dialog, which has to be opened
// first.
void MainMenu_Manager::Exitbtn() {
  if (engine::AppServices* app = engine::AppServices::find(engine())) app->quit();
}

// Like the two methods below, this passes the name of a page, not its address.
void MainMenu_Manager::OpenPrivacyLink() {
  if (engine::AppServices* app = engine::AppServices::find(engine())) app->openPage("privacyPolicyUrl");
}

void MainMenu_Manager::OpenMoreapps() {
  if (engine::AppServices* app = engine::AppServices::find(engine())) app->openPage("developerPageUrl");
}

void MainMenu_Manager::rateUsApp() {
  if (engine::AppServices* app = engine::AppServices::find(engine())) app->openPage("storePageUrl");
}

}  // namespace game
