// The splash screen: shows its picture, and three seconds after it is told to, opens the main
// menu.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"

namespace game {

class Splash : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Splash";
  static void describe(engine::TypeBuilder<Splash>& t);

  engine::Ref<engine::Image> SplashImage;
  std::string splashSprite;

  void start() override;
  // Nothing in the code calls this; the splash scene must.
  void Loads();

 private:
  engine::Routine handOver();
};

}  // namespace game
