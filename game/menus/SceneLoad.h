// A button's way back to the main menu, at once.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class SceneLoad : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SceneLoad";
  static void describe(engine::TypeBuilder<SceneLoad>& t) { t.op("LoadScene", &SceneLoad::LoadScene); }

  void LoadScene();
};

}  // namespace game
