// The character store. Ownership lives only in the "UnlockedPlayer<n>" keys; the arrows'
// visibility is what keeps the index inside the row.
#include "game/menus/SelectionStoreHandler.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"
#include "game/Prefs.h"
#include "game/gameplay/SoundManager.h"
#include "game/gameplay/StoreScriptHandler.h"
#include "game/menus/ProgressLoad.h"
#include "game/player/CharacterLook.h"

namespace game {

namespace {
// The ownership key for one character: index 3 gives "UnlockedPlayer3". The first-run grant, the
// lock check and the purchase all build it here, so a new spelling would make characters already
// bought read as locked.
std::string unlockedKey(std::int32_t index) {
  return "UnlockedPlayer" + std::to_string(index);
}
// An unset reference is skipped, so a scene may leave out any of these controls.
void show(const engine::Ref<engine::SceneObject>& object, bool on) {
  if (object) object->setActive(on);
}
// A build index written as text, because progressLoad takes its scene as a string; the index below
// goes straight to the scene manager as a number.
constexpr const char* kAfterStoreIndex = "4";
constexpr int kLevelSelectionIndex = 2;
}  // namespace

void SelectionStoreHandler::describe(engine::TypeBuilder<SelectionStoreHandler>& t) {
  using S = SelectionStoreHandler;
  t.field("objectSelected", &S::objectSelected)
      .field("currentSelected", &S::currentSelected)
      .field("leftButton", &S::leftButton)
      .field("rightButton", &S::rightButton)
      .field("selectPlayer", &S::selectPlayer)
      .field("buyPlayer", &S::buyPlayer)
      .field("costOfPlayer", &S::costOfPlayer)
      .field("costOfPlayerText", &S::costOfPlayerText)
      .field("notEnoughCoins", &S::notEnoughCoins)
      .field("UserCoinsText", &S::UserCoinsText)
      .field("characterName", &S::characterName)
      .field("openOnSelected", &S::openOnSelected)
      .field("loadingPanel", &S::loadingPanel)
      .field("loading_Text", &S::loading_Text)
      .field("LoadingBar", &S::LoadingBar)
      .op("leftRightState", &S::leftRightState)
      .op("buyProduct", &S::buyProduct)
      .op("selectedPlayer", &S::selectedPlayer)
      .op("updateCoins", &S::updateCoins)
      .op("PlayButtonClickSound", &S::PlayButtonClickSound)
      .op("BackBtn", &S::BackBtn);
}

// Gives null both for an index outside the row and for a slot with no object. The sign is tested
// before the cast, since -1 as std::size_t would become a huge index.
engine::SceneObject* SelectionStoreHandler::display(std::int32_t index) const {
  if (index < 0 || index >= static_cast<std::int32_t>(objectSelected.size())) return nullptr;
  return objectSelected[static_cast<std::size_t>(index)].get();
}

void SelectionStoreHandler::start() {
  auto& store = prefs(*this);
  // Character 0 is granted on the first run. This must come before the lock check at the end of
  // start, which would otherwise show it as for sale.
  if (store.getInt(unlockedKey(0), 0) == 0) store.setInt(unlockedKey(0), 1);
  if (openOnSelected) {
    const std::int32_t selected = store.getInt("currentSelectedPlayer", 0);
    // A stored index with no display object is ignored, and the scene's own currentSelected stays.
    if (display(selected)) currentSelected = selected;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(objectSelected.size()); ++i)
      if (engine::SceneObject* o = display(i)) o->setActive(i == currentSelected);
    // Browsing left from here must find the left arrow (the arrows' rules only ever hide it at 0).
    show(leftButton, currentSelected > 0);
  }
  delayedLeftRightState();
}

// Sets the arrows for the current index, then the buy or select controls. With six characters,
// index 0 shows both arrows and then hides the left; index 5 skips the first block and hides only
// the right, so the left arrow keeps the state it had. A row of one hides both.
void SelectionStoreHandler::delayedLeftRightState() {
  const auto count = static_cast<std::int32_t>(objectSelected.size());
  if (currentSelected < count - 1) {
    show(leftButton, true);
    show(rightButton, true);
  }
  if (currentSelected == 0) show(leftButton, false);
  if (currentSelected == count - 1) show(rightButton, false);
  checkUnlockedState();
}

void SelectionStoreHandler::checkUnlockedState() {
  if (characterName) characterName->text = std::string(CharacterLook::look(currentSelected).name);
  // Only a stored 1 counts as owned; a missing key reads as 0, which means locked.
  if (prefs(*this).getInt(unlockedKey(currentSelected), 0) == 1) {
    show(costOfPlayer, false);
    show(buyPlayer, false);
    show(selectPlayer, true);
    return;
  }
  show(costOfPlayer, true);
  show(buyPlayer, true);
  show(selectPlayer, false);
  // Without a store instance there is no price to ask for, and the text keeps what it last showed.
  if (costOfPlayerText && StoreScriptHandler::storeScript)
    costOfPlayerText->text =
        std::to_string(StoreScriptHandler::storeScript->returnCostOfProduct(currentSelected));
}

// The old object is hidden before the index moves and the new one shown after it, because
// display() looks up whatever currentSelected holds at that moment. From index 2, true hides
// object 2 and shows object 3.
void SelectionStoreHandler::leftRightState(bool temp) {
  if (engine::SceneObject* current = display(currentSelected)) current->setActive(false);
  currentSelected += temp ? 1 : -1;
  delayedLeftRightState();
  if (engine::SceneObject* next = display(currentSelected)) next->setActive(true);
}

void SelectionStoreHandler::buyProduct() {
  StoreScriptHandler* coins = StoreScriptHandler::storeScript.get();
  if (!coins) return;
  // A refused purchase ends here: nothing is staged or stored, and the buy controls stay up.
  if (!coins->buyCurrentProduct(currentSelected)) {
    show(notEnoughCoins, true);
    return;
  }
  // The price and the character it buys land together, so a kill can neither take the coins without
  // the character nor give the character for free.
  engine::ProgressBatch batch;
  // The price goes in as a negative change, so a cost of 500 is passed as -500. It is widened to
  // 64 bits before the sign is flipped.
  coins->stageTotalEarnedCoins(
      coins->balanceAfter(-static_cast<std::int64_t>(coins->returnCostOfProduct(currentSelected))), batch);
  batch.setInt(unlockedKey(currentSelected), 1);
  prefs(*this).commit(batch);
  show(costOfPlayer, false);
  show(buyPlayer, false);
  show(selectPlayer, true);
  // Comes after the commit, so the coin text is read back once the new balance has been handed to
  // the store.
  updateCoins();
}

void SelectionStoreHandler::selectedPlayer() {
  // Stored before the load starts, because CharacterLook reads this key when it awakes in a later
  // scene.
  prefs(*this).setInt("currentSelectedPlayer", currentSelected);
  startRoutine(LoadScene());
}

// Not a coroutine itself: it hands back progressLoad's routine, which selectedPlayer starts on
// this component.
engine::Routine SelectionStoreHandler::LoadScene() {
  return progressLoad(*this, loadingPanel, loading_Text, LoadingBar, kAfterStoreIndex);
}

void SelectionStoreHandler::updateCoins() {
  if (StoreScriptHandler::storeScript && UserCoinsText)
    UserCoinsText->text = std::to_string(StoreScriptHandler::storeScript->getTotalEarnedCoins());
}

void SelectionStoreHandler::PlayButtonClickSound() {
  if (SoundManager::_SoundManager) SoundManager::_SoundManager->playButtonClickSound();
}

void SelectionStoreHandler::BackBtn() {
  if (engine::SceneManager* scenes = engine::SceneManager::find(engine()))
    scenes->loadSceneAsync(kLevelSelectionIndex);
}

}  // namespace game
