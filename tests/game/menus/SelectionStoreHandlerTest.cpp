// The character store: a fresh install, purchases with exactly enough and one coin short,
// the arrows at both ends, browsing back to a purchase, and selecting.
#include "game/menus/SelectionStoreHandler.h"

#include <limits>

#include "MenuFixture.h"

namespace game::testing {
namespace {

// Exercises the character store on four characters: StoreScene creates the characters and widgets,
// build() connects a SelectionStoreHandler and runs its first frame, and the tests browse with
// leftRightState() and buy or select the character shown. Ownership is kept under "UnlockedPlayer"
// plus the index in the progress store, while balance and prices come from the coin store. So
// services() has to run before the handler is built, and a balance other than the first-run one is
// set before that too.
constexpr int kCharacters = 4;

struct StoreScene {
  explicit StoreScene(Menus& menus) : m(menus) {
    auto& canvas = m.object("Canvas");
    // Only character 0 starts visible, matching the index the handler begins at.
    for (int i = 0; i < kCharacters; ++i)
      shows.push_back(&m.object("Character" + std::to_string(i), nullptr, i == 0));
    left = &m.object("Left", &canvas);
    right = &m.object("Right", &canvas);
    select = &m.object("Select", &canvas);
    buy = &m.object("Buy", &canvas);
    cost = &m.object("Cost", &canvas);
    costText = &m.text("CostText", cost, "price");
    notEnough = &m.object("NotEnough", &canvas, false);
    coinsText = &m.text("Coins", &canvas, "as drawn");
    panel = &m.object("Loading", &canvas, false);
    percent = &m.text("Percent", panel);
  }
  SelectionStoreHandler& build() {
    // The component goes onto an active object and gets its references afterwards, so they are in
    // place for the first frame but not at the moment it is added.
    handler = &m.object("Store").addComponent<SelectionStoreHandler>();
    for (auto* o : shows) handler->objectSelected.emplace_back(o);
    handler->leftButton = left;
    handler->rightButton = right;
    handler->selectPlayer = select;
    handler->buyPlayer = buy;
    handler->costOfPlayer = cost;
    handler->costOfPlayerText = costText;
    handler->notEnoughCoins = notEnough;
    handler->UserCoinsText = coinsText;
    handler->loadingPanel = panel;
    handler->loading_Text = percent;
    m.frames(1);
    return *handler;
  }
  // select shown, buy shown, cost shown
  std::vector<bool> buttons() const { return {select->activeSelf(), buy->activeSelf(), cost->activeSelf()}; }

  Menus& m;
  std::vector<engine::SceneObject*> shows;
  engine::SceneObject *left, *right, *select, *buy, *cost, *notEnough, *panel;
  engine::Text *costText, *coinsText, *percent;
  SelectionStoreHandler* handler = nullptr;
};

// Same order as buttons(): an owned character offers only select, one for sale offers buy together
// with its price.
const std::vector<bool> kOwned{true, false, false};
const std::vector<bool> kForSale{false, true, true};

TEST(CharacterStore, AFreshInstallOwnsTheFirstCharacterOnly) {
  Menus m;
  m.services();
  StoreScene s(m);
  s.build();
  // The default of 0 means a 1 can only come from a stored unlock, so the handler itself has to
  // write the one for character 0.
  EXPECT_EQ(m.store->getInt("UnlockedPlayer0", 0), 1);
  EXPECT_EQ(s.buttons(), kOwned);
  // Steps through characters 1 to 3, whose prices are 500, 1500 and 3000. Being for sale depends
  // on ownership, not on whether the player can pay.
  for (int i = 1; i < kCharacters; ++i) {
    s.handler->leftRightState(true);
    EXPECT_EQ(s.buttons(), kForSale) << i;
    EXPECT_EQ(s.costText->text, std::to_string(m.coins->returnCostOfProduct(i)));
  }
}

TEST(CharacterStore, TheArrowsHideAtBothEndsAndTheShownCharacterFollows) {
  Menus m;
  m.services();
  StoreScene s(m);
  s.build();
  EXPECT_FALSE(s.left->activeSelf());
  EXPECT_TRUE(s.right->activeSelf());
  s.handler->leftRightState(true);
  EXPECT_TRUE(s.left->activeSelf());
  EXPECT_TRUE(s.right->activeSelf());
  EXPECT_FALSE(s.shows[0]->activeSelf());
  EXPECT_TRUE(s.shows[1]->activeSelf());
  s.handler->leftRightState(true);
  s.handler->leftRightState(true);
  // Three presses from index 0 reach index 3, the last one, where the right arrow has to go.
  EXPECT_EQ(s.handler->currentSelected, kCharacters - 1);
  EXPECT_FALSE(s.right->activeSelf());
  EXPECT_TRUE(s.left->activeSelf());  // kept from the index before
  EXPECT_TRUE(s.shows[kCharacters - 1]->activeSelf());
  // Three steps back, from index 3 to 0, bring the arrows to their opening state.
  for (int i = 0; i < kCharacters - 1; ++i) s.handler->leftRightState(false);
  EXPECT_FALSE(s.left->activeSelf());
  EXPECT_TRUE(s.right->activeSelf());
}

TEST(CharacterStore, BuyingWithExactlyThePriceLeavesNothingAndOwnsIt) {
  Menus m;
  m.services();
  // Spends the first-run grant first, then replaces the balance with exactly the price of
  // character 1.
  m.coins->firstTimeComing(10000);
  m.coins->setTotalEarnedCoins(500);
  StoreScene s(m);
  s.build();
  s.handler->leftRightState(true);
  s.handler->buyProduct();
  // 500 - 500 = 0: a balance equal to the price is enough.
  EXPECT_EQ(m.coins->getTotalEarnedCoins(), 0);
  EXPECT_EQ(m.store->getInt("UnlockedPlayer1", 0), 1);
  EXPECT_EQ(s.buttons(), kOwned);
  EXPECT_EQ(s.coinsText->text, "0");
  EXPECT_FALSE(s.notEnough->activeSelf());
  // Away and back: the purchase shows as stored.
  s.handler->leftRightState(true);
  // Character 2 was never bought, so the purchase must not carry over to the neighbour.
  EXPECT_EQ(s.buttons(), kForSale);
  s.handler->leftRightState(false);
  EXPECT_EQ(s.buttons(), kOwned);
}

TEST(CharacterStore, OneCoinShortShowsTheMessageAndChangesNothing) {
  Menus m;
  m.services();
  m.coins->firstTimeComing(10000);
  m.coins->setTotalEarnedCoins(499);
  StoreScene s(m);
  s.build();
  s.handler->leftRightState(true);
  s.handler->buyProduct();
  EXPECT_TRUE(s.notEnough->activeSelf());
  EXPECT_EQ(m.coins->getTotalEarnedCoins(), 499);
  // hasKey() is stricter than reading a value: a refused purchase must not even store a 0.
  EXPECT_FALSE(m.store->hasKey("UnlockedPlayer1"));
  EXPECT_EQ(s.buttons(), kForSale);
  // The drawn text survives both the handler's first frame and the refused purchase; the balance
  // is written here only once a purchase goes through.
  EXPECT_EQ(s.coinsText->text, "as drawn");
}

TEST(CharacterStore, SelectingStoresTheCharacterAndLoadsTheSceneAfterTheStore) {
  Menus m;
  m.services();
  StoreScene s(m);
  s.build();
  s.handler->selectedPlayer();
  // Index 0 is a valid choice, so the default is -1 to tell it from nothing stored.
  EXPECT_EQ(m.store->getInt("currentSelectedPlayer", -1), 0);
  EXPECT_TRUE(s.panel->activeSelf());
  for (int i = 0; i < 10 && m.activeScene() != "StoreExit"; ++i) m.frames(1);
  EXPECT_EQ(m.activeScene(), "StoreExit");
}

TEST(CharacterStore, BackLoadsTheLevelSelection) {
  Menus m;
  m.services();
  StoreScene s(m);
  s.build();
  s.handler->BackBtn();
  for (int i = 0; i < 10 && m.activeScene() != "LevelSelection"; ++i) m.frames(1);
  EXPECT_EQ(m.activeScene(), "LevelSelection");
}

// A price in the scene that pushes the balance past the int32 range (here a negative one, a
// refund) must clamp, not wrap into a negative balance.
TEST(CharacterStore, APurchaseAtTheCoinLimitClampsInsteadOfWrapping) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  Menus m;
  // Prices for two characters only, so this test must not browse past index 1.
  m.services({0, -100});
  m.coins->firstTimeComing(10000);
  // Buying at -100 adds 100 to the balance: kMax - 50 + 100 is 50 above the int32 limit and has to
  // end at kMax, 2147483647.
  m.coins->setTotalEarnedCoins(kMax - 50);
  StoreScene s(m);
  s.build();
  s.handler->leftRightState(true);
  s.handler->buyProduct();
  // Reads the stored key directly, so the clamp is checked on what was saved and not only on the
  // text.
  EXPECT_EQ(m.store->getInt("TotalCoinsEarned", 0), kMax);
  EXPECT_EQ(m.store->getInt("UnlockedPlayer1", 0), 1);
  EXPECT_EQ(s.coinsText->text, std::to_string(kMax));
}

}  // namespace
}  // namespace game::testing
