// Analytics facade: the level index comes from the store at the moment of the event.
#include "game/services/FirebaseAnalyticsGameFunctions.h"

#include <string>

#include "engine/core/Engine.h"
#include "game/Prefs.h"
#include "game/services/CustomAnalytics.h"

namespace game {

// Turns three argument-free calls into CustomAnalytics level events, each with a fixed label and
// the stored level index. Being registered as named ops, they need no parameters from whoever
// triggers them.
engine::Ref<FirebaseAnalyticsGameFunctions> FirebaseAnalyticsGameFunctions::instance;

namespace {
// Reads the store on every call, so a changed selection shows in the next event. A missing entry
// counts as level 0.
std::string selectedLevel(const engine::Component& c) {
  return std::to_string(prefs(c).getInt("SelectedLevel", 0));
}
}  // namespace

void FirebaseAnalyticsGameFunctions::describe(engine::TypeBuilder<FirebaseAnalyticsGameFunctions>& t) {
  t.op("lvl_Selectbtn", &FirebaseAnalyticsGameFunctions::lvl_Selectbtn)
      .op("lvl_fail", &FirebaseAnalyticsGameFunctions::lvl_fail)
      .op("lvl_win", &FirebaseAnalyticsGameFunctions::lvl_win);
}

void FirebaseAnalyticsGameFunctions::lvl_Selectbtn() {
  CustomAnalytics::logLevelStarted(engine(), "LevelSelection", selectedLevel(*this));
}

void FirebaseAnalyticsGameFunctions::lvl_fail() {
  // With 4 stored, the event name is "level_failed_Fail_4".
  CustomAnalytics::logLevelFailed(engine(), "Fail", selectedLevel(*this));
}

void FirebaseAnalyticsGameFunctions::lvl_win() {
  CustomAnalytics::logLevelCompleted(engine(), "Success", selectedLevel(*this));
}

}  // namespace game
