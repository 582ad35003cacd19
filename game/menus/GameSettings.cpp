// Volumes move in tenths and are stored rounded to them, so repeated presses never drift.
#include "game/menus/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "game/Prefs.h"
#include "game/gameplay/SoundManager.h"

namespace game {

namespace k = settings_keys;

namespace {
// Shows and edits the player's settings with the progress store as the single source: this
// component keeps no copy of a value. A button reads the stored value, changes it, writes it back
// and then calls refresh(), which rereads the store and rewrites each bound label. Volume steps
// also notify the sound manager between the write and the refresh.
std::string percent(float volume) {
  return std::to_string(static_cast<int>(std::lround(volume * 100.0f))) + "%";
}
// The search starts at index 1 and moves on a strictly smaller distance, so a tie with the middle
// size keeps the middle one. A scale of 1.1 is 0.1 from 1.0 and 0.15 from 1.25, which gives index
// 1.
int nearestScale(float scale) {
  int best = 1;
  for (int i = 0; i < 3; ++i)
    if (std::abs(GameSettings::kStickScales[i] - scale) < std::abs(GameSettings::kStickScales[best] - scale))
      best = i;
  return best;
}
}  // namespace

void GameSettings::describe(engine::TypeBuilder<GameSettings>& t) {
  using G = GameSettings;
  t.field("musicText", &G::musicText)
      .field("soundText", &G::soundText)
      .field("coneText", &G::coneText)
      .field("stickText", &G::stickText)
      .field("sizeText", &G::sizeText)
      .field("handText", &G::handText)
      .op("musicUp", &G::musicUp)
      .op("musicDown", &G::musicDown)
      .op("soundUp", &G::soundUp)
      .op("soundDown", &G::soundDown)
      .op("toggleConeStyle", &G::toggleConeStyle)
      .op("toggleStick", &G::toggleStick)
      .op("stickBigger", &G::stickBigger)
      .op("stickSmaller", &G::stickSmaller)
      .op("toggleHand", &G::toggleHand)
      .op("refresh", &G::refresh);
}

std::string_view GameSettings::stickSizeName(float scale) {
  static constexpr std::string_view names[3] = {"SMALL", "MEDIUM", "LARGE"};
  return names[nearestScale(scale)];
}

void GameSettings::onEnable() {
  refresh();
}

// The defaults here must match those in the step and toggle methods. Otherwise the first press on
// a key never stored would start from a value other than the one on screen.
void GameSettings::refresh() {
  auto& store = prefs(*this);
  if (musicText) musicText->text = percent(store.getFloat(k::kMusic, 1.0f));
  if (soundText) soundText->text = percent(store.getFloat(k::kSounds, 1.0f));
  if (coneText) coneText->text = store.getInt(k::kConeStyle, 0) == 1 ? "COLOUR-BLIND" : "STANDARD";
  if (stickText) stickText->text = store.getInt(k::kStickFixed, 0) == 1 ? "FIXED" : "FLOATING";
  if (sizeText) sizeText->text = std::string(stickSizeName(store.getFloat(k::kStickScale, 1.0f)));
  if (handText) handText->text = store.getInt(k::kLeftHanded, 0) == 1 ? "LEFT" : "RIGHT";
}

void GameSettings::stepVolume(const char* key, int steps) {
  auto& store = prefs(*this);
  // Rounding puts an off-grid value back on tenths before the step: 0.75 becomes 8 tenths, and one
  // step up stores 0.9. The clamp makes a press at either end store the same limit again.
  const int tenths = static_cast<int>(std::lround(store.getFloat(key, 1.0f) * 10.0f));
  store.setFloat(key, static_cast<float>(std::clamp(tenths + steps, 0, 10)) / 10.0f);
  // Told after the store write, because the sound manager takes its volumes from there. Both calls
  // are made whichever key changed.
  if (SoundManager* sound = SoundManager::_SoundManager.get()) {
    sound->musicVolume();
    sound->sfxVolume();
  }
  refresh();
}

void GameSettings::musicUp() {
  stepVolume(k::kMusic, 1);
}
void GameSettings::musicDown() {
  stepVolume(k::kMusic, -1);
}
void GameSettings::soundUp() {
  stepVolume(k::kSounds, 1);
}
void GameSettings::soundDown() {
  stepVolume(k::kSounds, -1);
}

void GameSettings::toggleConeStyle() {
  auto& store = prefs(*this);
  // A value other than 1 counts as standard here, just as it does in refresh().
  store.setInt(k::kConeStyle, store.getInt(k::kConeStyle, 0) == 1 ? 0 : 1);
  refresh();
}

void GameSettings::toggleStick() {
  auto& store = prefs(*this);
  store.setInt(k::kStickFixed, store.getInt(k::kStickFixed, 0) == 1 ? 0 : 1);
  refresh();
}

void GameSettings::stepStick(int steps) {
  auto& store = prefs(*this);
  // Steps go through the index, not the scale, since the sizes are unevenly spaced. From 1.25,
  // index 2, a step up is clamped to 2 and stores 1.25 again.
  const int index = std::clamp(nearestScale(store.getFloat(k::kStickScale, 1.0f)) + steps, 0, 2);
  store.setFloat(k::kStickScale, kStickScales[index]);
  refresh();
}

void GameSettings::stickBigger() {
  stepStick(1);
}
void GameSettings::stickSmaller() {
  stepStick(-1);
}

void GameSettings::toggleHand() {
  auto& store = prefs(*this);
  store.setInt(k::kLeftHanded, store.getInt(k::kLeftHanded, 0) == 1 ? 0 : 1);
  refresh();
}

}  // namespace game
