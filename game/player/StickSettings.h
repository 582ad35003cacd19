// Sets up the gameplay stick from the player's settings (see GameSettings): floating or fixed,
// its size and the side of the screen it rests on. A fixed stick takes presses only on its own
// element and sits in its middle.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class UiSystem;
}  // namespace engine

namespace game {

class StickSettings : public engine::Component {
 public:
  static constexpr const char* kTypeName = "StickSettings";
  static void describe(engine::TypeBuilder<StickSettings>& t) {
    t.field("rightAnchor", &StickSettings::rightAnchor).field("leftAnchor", &StickSettings::leftAnchor);
  }

  // Where the stick's element sits across the screen (0 left edge, 1 right edge) for each hand.
  float rightAnchor = 0.7f;
  float leftAnchor = 0.3f;

  void start() override;
  // The fixed stick follows its element on screen (a rotation, a safe area that changes).
  void afterUpdate() override;

 private:
  bool fixed_ = false;
  engine::UiSystem* ui_ = nullptr;  // resolved at start: the fixed stick follows its element
                                    // every frame
};

}  // namespace game
