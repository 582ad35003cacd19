// The safe-area fit.
#include "game/menus/SafeAera.h"

#include "engine/core/Engine.h"

namespace game {

void SafeAera::describe(engine::TypeBuilder<SafeAera>& t) {
  t.field("rectTransform", &SafeAera::rectTransform)
      .field("safeArea", &SafeAera::safeArea)
      .field("minAnchor", &SafeAera::minAnchor)
      .field("maxAnchor", &SafeAera::maxAnchor)
      .op("_SafeAera", &SafeAera::_SafeAera);
}

void SafeAera::_SafeAera() {
  rectTransform = object().getComponent<engine::RectTransform>();
  // A screen always exists in the game; an engine put together without one has nothing to fit to.
  const engine::Screen* screen = engine::Screen::find(engine());
  if (!screen) return;
  safeArea = screen->safeArea();
  minAnchor = {safeArea.x, safeArea.y};
  maxAnchor = {safeArea.x + safeArea.width, safeArea.y + safeArea.height};
  const auto width = static_cast<float>(screen->width());
  const auto height = static_cast<float>(screen->height());
  minAnchor.x /= width;
  minAnchor.y /= height;
  maxAnchor.x /= width;
  maxAnchor.y /= height;
  if (rectTransform) {
    rectTransform->anchorMin = minAnchor;
    rectTransform->anchorMax = maxAnchor;
  }
}

}  // namespace game
