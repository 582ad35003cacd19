// Analytics facade: event names carry everything, the level index included.
#include "game/services/FirebaseAnalyticsGameFunctions.h"

#include <string>

#include "engine/core/Engine.h"
#include "game/Prefs.h"

namespace game {

engine::Ref<FirebaseAnalyticsGameFunctions> FirebaseAnalyticsGameFunctions::instance;

void FirebaseAnalyticsGameFunctions::describe(engine::TypeBuilder<FirebaseAnalyticsGameFunctions>& t) {
  t.op("lvl_Selectbtn", &FirebaseAnalyticsGameFunctions::lvl_Selectbtn)
      .op("lvl_fail", &FirebaseAnalyticsGameFunctions::lvl_fail)
      .op("lvl_win", &FirebaseAnalyticsGameFunctions::lvl_win);
}

void FirebaseAnalyticsGameFunctions::send(std::string_view prefix, std::string_view level) {
  const std::string levelNo = std::to_string(prefs(*this).getInt("SelectedLevel", 0));
  engine().log().info("Analytics: " + std::string(prefix) + std::string(level) + "_" + levelNo);
}

void FirebaseAnalyticsGameFunctions::lvl_Selectbtn() {
  send("level_started_", "LevelSelection");
}
void FirebaseAnalyticsGameFunctions::lvl_fail() {
  send("level_failed_", "Fail");
}
void FirebaseAnalyticsGameFunctions::lvl_win() {
  send("level_completed_", "Success");
}

}  // namespace game
