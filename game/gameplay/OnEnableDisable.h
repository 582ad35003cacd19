// Runs scene actions when its object is activated or deactivated.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/TypeRegistry.h"

namespace game {

// The design names the lists like the engine's enable and disable callbacks; the callbacks are
// overridden one level down so OnEnableDisable's lists can keep those names.
class OnEnableDisableCallbacks : public engine::Component {
 public:
  void onEnable() final { activated(); }
  void onDisable() final { deactivated(); }

 protected:
  virtual void activated() = 0;
  virtual void deactivated() = 0;
};

class OnEnableDisable : public OnEnableDisableCallbacks {
 public:
  static constexpr const char* kTypeName = "OnEnableDisable";
  static void describe(engine::TypeBuilder<OnEnableDisable>& t) {
    t.field("onEnable", &OnEnableDisable::onEnable).field("onDisable", &OnEnableDisable::onDisable);
  }

  engine::EventList onEnable;
  engine::EventList onDisable;

 protected:
  void activated() override { onEnable.invoke(); }
  void deactivated() override { onDisable.invoke(); }
};

}  // namespace game
