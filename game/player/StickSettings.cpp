// The stick's settings are read once, when the level starts; the settings screen is in the menu.
#include "game/player/StickSettings.h"

#include "engine/core/Engine.h"
#include "engine/input/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/Prefs.h"
#include "game/menus/GameSettings.h"

namespace game {

namespace k = settings_keys;

void StickSettings::start() {
  auto& store = prefs(*this);
  engine::Joystick* stick = object().getComponent<engine::Joystick>();
  if (!stick) return;
  ui_ = engine::UiSystem::find(engine());
  fixed_ = store.getInt(k::kStickFixed, 0) == 1;
  stick->floating = !fixed_;
  float scale = store.getFloat(k::kStickScale, 1.0f);
  scale = scale < 0.5f ? 0.5f : (scale > 1.5f ? 1.5f : scale);
  stick->radius *= scale;
  if (auto* rect = object().getComponent<engine::RectTransform>()) {
    const float x = store.getInt(k::kLeftHanded, 0) == 1 ? leftAnchor : rightAnchor;
    rect->anchorMin.x = x;
    rect->anchorMax.x = x;
    // The element grows or shrinks with the stick about its bottom edge, which stays clear of
    // the banner strip.
    const engine::Vec2 lo = rect->offsetMin, hi = rect->offsetMax;
    const float middle = (lo.x + hi.x) * 0.5f, half = (hi.x - lo.x) * 0.5f * scale;
    rect->offsetMin = {middle - half, lo.y};
    rect->offsetMax = {middle + half, lo.y + (hi.y - lo.y) * scale};
  }
  afterUpdate();
}

void StickSettings::afterUpdate() {
  if (!fixed_) return;
  engine::Joystick* stick = object().getComponent<engine::Joystick>();
  if (!stick || !ui_) return;
  if (const auto r = ui_->screenRectOf(engine(), object())) {
    stick->center = r->center();
    const engine::Vec2 size = r->size();
    stick->area = {r->min.x, r->min.y, size.x, size.y};
  }
}

}  // namespace game
