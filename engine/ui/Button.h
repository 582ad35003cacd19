// A clickable element: a click runs its event list. Hit testing and drawing come from the canvas.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Button : public Component {
 public:
  static constexpr const char* kTypeName = "Button";
  static void describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .op("click", &Button::click);
  }

  // A button that is not interactable ignores clicks.
  bool interactable = true;
  EventList onClick;

  // Runs `onClick` as a click would.
  void click();
  void onPointerClick() override { click(); }
};

}  // namespace engine
