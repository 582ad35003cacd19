// The level-selection screen: one button per level with its lock marker as first child; an
// unlocked pick stores the level, loads its gameplay scene with progress, reports the start and
// asks for an interstitial.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class LevelSelection : public engine::Component {
 public:
  static constexpr const char* kTypeName = "LevelSelection";
  static void describe(engine::TypeBuilder<LevelSelection>& t);

  engine::Ref<engine::SceneObject> levelsParent;
  // Filled from the children of `levelsParent` at start-up; child i is level i.
  std::vector<engine::Ref<engine::SceneObject>> Levels;
  engine::Ref<engine::Text> UserCoinsText;
  engine::Ref<engine::SceneObject> loadingPanel;
  engine::Ref<engine::Text> loading_Text;
  engine::Ref<engine::Image> LoadingBar;

  void start() override;

  void selectLevel(int temp);
  void updateCoins();
  void PlayButtonClickSound();
  void BackBtn();

 private:
  void initLevelSelection();
  engine::Routine LoadScene(std::string sceneName);
  engine::SceneObject* lockOf(int level) const;

  std::int32_t totalLevelsUnlocked = 0;
};

}  // namespace game
