// Starts the analytics client's dependency check when created; the answer only reaches the log.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class FirebaseInit : public engine::Component {
 public:
  static constexpr const char* kTypeName = "FirebaseInit";
  static void describe(engine::TypeBuilder<FirebaseInit>&) {}

  void awake() override;
};

}  // namespace game
