// Turns contacts of a tagged object with this object's trigger volume into scene actions.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/TypeRegistry.h"

namespace game {

// The design names the event lists like the engine's contact callbacks. The callbacks are
// overridden here, one level down, so that TriggerEvent's lists can keep those names.
class TriggerEventContacts : public engine::Component {
 public:
  void onTriggerEnter(engine::SceneObject& other) final { contactEntered(other); }
  void onTriggerStay(engine::SceneObject& other) final { contactStayed(other); }
  void onTriggerExit(engine::SceneObject& other) final { contactLeft(other); }

 protected:
  virtual void contactEntered(engine::SceneObject& other) = 0;
  virtual void contactStayed(engine::SceneObject& other) = 0;
  virtual void contactLeft(engine::SceneObject& other) = 0;
};

class TriggerEvent : public TriggerEventContacts {
 public:
  static constexpr const char* kTypeName = "TriggerEvent";
  static void describe(engine::TypeBuilder<TriggerEvent>& t);

  // The other object's tag must equal this exactly (letter case included).
  std::string tagName;
  engine::EventList onTriggerEnter;
  engine::EventList onTriggerStay;  // every physics step while a matching object is inside
  engine::EventList onTriggerExit;

 protected:
  void contactEntered(engine::SceneObject& other) override;
  void contactStayed(engine::SceneObject& other) override;
  void contactLeft(engine::SceneObject& other) override;
};

}  // namespace game
