// Marks a hiding place in a level; nothing reads it yet, scenes carry it for their designers.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class Hide : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Hide";
  static void describe(engine::TypeBuilder<Hide>& t) { t.field("HidePlace", &Hide::HidePlace); }

  engine::Ref<engine::SceneObject> HidePlace;
};

}  // namespace game
