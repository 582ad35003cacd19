// The level-selection screen: one button per level with its lock marker as first child; an
// unlocked pick stores the level, loads its gameplay scene (from the level table) with progress,
// reports the start and asks for an interstitial. A locked pick shakes its tile and says which
// level to win first; a won level shows its tile's "Won" child.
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
#include "engine/ui/RectTransform.h"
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
  // Shown for `lockedHintSeconds` of real time after a locked pick, with "Win level N first".
  engine::Ref<engine::SceneObject> lockedHint;
  engine::Ref<engine::Text> lockedHintText;
  float lockedHintSeconds = 1.6f;

  void start() override;
  // The shake of a locked tile and the hint's time run on real time.
  void update() override;

  void selectLevel(int temp);
  void updateCoins();
  void PlayButtonClickSound();
  void BackBtn();

 private:
  void initLevelSelection();
  engine::Routine LoadScene(std::string sceneName);
  engine::SceneObject* lockOf(int level) const;
  void refuseLocked(int level);
  void endShake();

  std::int32_t totalLevelsUnlocked = 0;
  engine::Ref<engine::RectTransform> shaking_;
  engine::Vec2 restMin_{0.0f};
  engine::Vec2 restMax_{0.0f};
  float shakeLeft_ = 0.0f;
  float hintLeft_ = 0.0f;
};

}  // namespace game
