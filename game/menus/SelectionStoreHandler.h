// The character store: browse with the arrows, buy a character with coins, select an owned one
// (stored, then a progress load of the scene that follows the store), or go back.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class SelectionStoreHandler : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SelectionStoreHandler";
  static void describe(engine::TypeBuilder<SelectionStoreHandler>& t);

  std::vector<engine::Ref<engine::SceneObject>> objectSelected;
  std::int32_t currentSelected = 0;
  engine::Ref<engine::SceneObject> leftButton;
  engine::Ref<engine::SceneObject> rightButton;
  engine::Ref<engine::SceneObject> selectPlayer;
  engine::Ref<engine::SceneObject> buyPlayer;
  engine::Ref<engine::SceneObject> costOfPlayer;
  engine::Ref<engine::Text> costOfPlayerText;
  engine::Ref<engine::SceneObject> notEnoughCoins;
  engine::Ref<engine::Text> UserCoinsText;
  // The name of the character on show (optional).
  engine::Ref<engine::Text> characterName;
  // Open on the character the player plays now ("currentSelectedPlayer") instead of
  // `currentSelected`, showing its display object alone.
  bool openOnSelected = false;
  engine::Ref<engine::SceneObject> loadingPanel;
  engine::Ref<engine::Text> loading_Text;
  engine::Ref<engine::Image> LoadingBar;

  void start() override;

  // true: the next character; false: the previous one.
  void leftRightState(bool temp);
  void buyProduct();
  void selectedPlayer();
  void updateCoins();
  void PlayButtonClickSound();
  void BackBtn();

 private:
  void delayedLeftRightState();
  void checkUnlockedState();
  engine::Routine LoadScene();
  engine::SceneObject* display(std::int32_t index) const;
};

}  // namespace game
