// Scheduled once at start: reactivating the object later schedules nothing new.
#include "game/menus/load.h"

#include "engine/core/SceneObject.h"

namespace game {

namespace {
constexpr double kHideAfterSeconds = 4.0;
}

void load::start() {
  invoke("NOW", kHideAfterSeconds);
}

void load::NOW() {
  object().setActive(false);
}

}  // namespace game
