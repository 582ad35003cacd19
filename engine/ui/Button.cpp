// Buttons run their click list only while they can receive callbacks and are interactable.
#include "engine/ui/Button.h"

namespace engine {

void Button::click() {
  if (!interactable || !isActiveAndEnabled()) return;
  onClick.invoke();
}

}  // namespace engine
