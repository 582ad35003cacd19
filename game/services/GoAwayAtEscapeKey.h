// Hides the object it sits on when the back key (Escape; the system back button on phones) is
// released.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class GoAwayAtEscapeKey : public engine::Component {
 public:
  static constexpr const char* kTypeName = "GoAwayAtEscapeKey";
  static void describe(engine::TypeBuilder<GoAwayAtEscapeKey>&) {}

  void update() override;
};

}  // namespace game
