// A button's way into a scene that no screen's own operations reach (the character store from
// the level selection): a background load of the scene named in the scene file.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class SceneOpener : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SceneOpener";
  static void describe(engine::TypeBuilder<SceneOpener>& t) {
    t.field("sceneName", &SceneOpener::sceneName).op("Open", &SceneOpener::Open);
  }

  // A build index or a scene name from the scene list.
  std::string sceneName;

  void Open();
};

}  // namespace game
