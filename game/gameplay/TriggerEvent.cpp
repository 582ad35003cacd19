// Trigger events: a tag test, then the matching list.
#include "game/gameplay/TriggerEvent.h"

#include "engine/core/SceneObject.h"

namespace game {

// Routes each contact phase handed down by the base class to the event list of the same phase,
// provided the other object's tag matches tagName at that moment.
void TriggerEvent::describe(engine::TypeBuilder<TriggerEvent>& t) {
  t.field("tagName", &TriggerEvent::tagName)
      .field("onTriggerEnter", &TriggerEvent::onTriggerEnter)
      .field("onTriggerStay", &TriggerEvent::onTriggerStay)
      .field("onTriggerExit", &TriggerEvent::onTriggerExit);
}

void TriggerEvent::contactEntered(engine::SceneObject& other) {
  if (other.compareTag(tagName)) onTriggerEnter.invoke();
}

void TriggerEvent::contactStayed(engine::SceneObject& other) {
  if (other.compareTag(tagName)) onTriggerStay.invoke();
}

// The tag is compared afresh here, so an object retagged while inside can enter without a matching
// exit.
void TriggerEvent::contactLeft(engine::SceneObject& other) {
  if (other.compareTag(tagName)) onTriggerExit.invoke();
}

}  // namespace game
