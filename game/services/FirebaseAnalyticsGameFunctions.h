// The analytics facade gameplay and the level selection call: level starts, losses and wins,
// named after the level index in "SelectedLevel".
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class FirebaseAnalyticsGameFunctions : public engine::Component {
 public:
  static constexpr const char* kTypeName = "FirebaseAnalyticsGameFunctions";
  static void describe(engine::TypeBuilder<FirebaseAnalyticsGameFunctions>& t);

  // The facade's single instance; a later facade replaces it.
  static engine::Ref<FirebaseAnalyticsGameFunctions> instance;

  void awake() override { instance = this; }

  // "level_started_LevelSelection_<n>"
  void lvl_Selectbtn();
  // "level_failed_Fail_<n>"
  void lvl_fail();
  // "level_completed_Success_<n>"
  void lvl_win();
};

}  // namespace game
