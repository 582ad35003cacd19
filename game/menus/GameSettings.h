// The settings screen: music and sound volumes, the cone style, and the stick (floating or fixed,
// its size, the hand it sits under). Every choice goes to the progress store at once and is
// read where it applies: the sound manager (volumes), the guards' cone outlines (style) and the
// gameplay stick (StickSettings).
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

// The progress store's keys of the settings screen, with their meaning when never stored.
namespace settings_keys {
inline constexpr const char* kMusic = "MusicVol";         // float 0..1, 1
inline constexpr const char* kSounds = "SFXVol";          // float 0..1, 1
inline constexpr const char* kConeStyle = "ConeStyle";    // int: 0 standard, 1 colour-blind-safe
inline constexpr const char* kStickFixed = "StickFixed";  // int: 0 floating, 1 fixed
inline constexpr const char* kStickScale = "StickScale";  // float: 0.8, 1 or 1.25
inline constexpr const char* kLeftHanded = "LeftHanded";  // int: 0 stick on the right, 1 on the left
}  // namespace settings_keys

class GameSettings : public engine::Component {
 public:
  static constexpr const char* kTypeName = "GameSettings";
  static void describe(engine::TypeBuilder<GameSettings>& t);

  engine::Ref<engine::Text> musicText;
  engine::Ref<engine::Text> soundText;
  engine::Ref<engine::Text> coneText;
  engine::Ref<engine::Text> stickText;
  engine::Ref<engine::Text> sizeText;
  engine::Ref<engine::Text> handText;

  void onEnable() override;

  void musicUp();
  void musicDown();
  void soundUp();
  void soundDown();
  void toggleConeStyle();
  void toggleStick();
  void stickBigger();
  void stickSmaller();
  void toggleHand();
  // Writes every value into its text.
  void refresh();

  // The stick sizes offered, smallest first, and the name shown for a stored scale.
  static constexpr float kStickScales[3] = {0.8f, 1.0f, 1.25f};
  static std::string_view stickSizeName(float scale);

 private:
  void stepVolume(const char* key, int steps);
  void stepStick(int steps);
};

}  // namespace game
