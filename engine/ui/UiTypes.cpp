// One line per interface component type.
#include "engine/ui/UiTypes.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

// Adds the six interface component types to the registry it is handed; registerGameTypes calls it
// first, and adds Joystick itself rather than here.
void registerUiTypes(TypeRegistry& types) {
  types.add<RectTransform>();
  types.add<Image>();
  types.add<Text>();
  types.add<Button>();
  types.add<Canvas>();
  types.add<Slider>();
}

}  // namespace engine
