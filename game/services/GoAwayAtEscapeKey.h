// Hides the object it sits on when the back key (Escape; the system back button on phones) is
// released.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Input;
}  // namespace engine

namespace game {

class GoAwayAtEscapeKey : public engine::Component {
 public:
  static constexpr const char* kTypeName = "GoAwayAtEscapeKey";
  static void describe(engine::TypeBuilder<GoAwayAtEscapeKey>&) {}

  void start() override;
  void update() override;

 private:
  const engine::Input* input_ = nullptr;  // resolved at start: the key is read every frame
};

}  // namespace game
