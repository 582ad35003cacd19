// Shows the offline panel for as long as the device has no network. Its object survives scene
// changes, and the panel with it (as its child).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class InternetChecker : public engine::Component {
 public:
  static constexpr const char* kTypeName = "InternetChecker";
  static void describe(engine::TypeBuilder<InternetChecker>& t);

  static engine::Ref<InternetChecker> instance;

  engine::Ref<engine::SceneObject> internetPanel;

  void start() override;
  void update() override { CheckInternetConn(); }

  void CheckInternetConn();
};

}  // namespace game
