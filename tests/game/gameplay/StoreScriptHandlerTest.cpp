// The coin store: first-run grant, balance, purchase check, single instance across loads.
#include "game/gameplay/StoreScriptHandler.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/store/MemoryStore.h"
#include "game/gameplay/LevelTable.h"

namespace game {
namespace {

// Each test gets its own engine and an in-memory progress store, so no coins carry over from one
// test to the next. The handler itself is not created here, because some tests must prepare the
// level table or the object first.
class StoreScriptHandlerTest : public ::testing::Test {
 protected:
  StoreScriptHandlerTest() {
    // Capture keeps the log lines for the out-of-range test, which looks for a message in them.
    // The store service is added before any handler exists, since the handler keeps its coins
    // there.
    engine_.log().setConsole(false);
    engine_.log().startCapture();
    store_ = &engine_.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
  }
  // The tables are filled in after addComponent, so a handler made this way starts its life with
  // them empty. That is enough for tests that only look values up later. The level table test
  // needs the values in place earlier and builds its object by hand.
  StoreScriptHandler& makeStore() {
    auto& s = engine_.createObject("Store").addComponent<StoreScriptHandler>();
    s.rewardPerLevels = {100, 150};
    s.costOfProduct = {0, 500, 1500};
    return s;
  }
  engine::Engine engine_;
  engine::ProgressStore* store_;
};

// The game's level table is the one place of rewards and prices; a table without prices leaves
// the scene's own.
TEST_F(StoreScriptHandlerTest, TheLevelTableGivesTheRewardsAndPricesOverTheScenesOwn) {
  // The first case has prices in the table, which replace the scene's {0, 500}. The second has no
  // price entry, so the scene's own prices stay. The rewards come from the table in both.
  const std::pair<const char*, std::vector<std::int32_t>> cases[] = {
      {R"("characterPrices": [0, 40, 90])", {0, 40, 90}}, {R"("_about": "no prices")", {0, 500}}};
  for (const auto& [prices, expected] : cases) {
    LevelTable::install(engine_, LevelTable::parse(std::string(R"({"levels": [{"scene": "A", "reward": 7},
        {"scene": "B", "reward": 9}], )") + prices + "}",
                                                   "test table"));
    auto& object = engine_.createObject("Store");
    // On an inactive object the component's creation work waits. The scene's values can then be
    // set first, as a loaded scene would have them, and the table gets its chance to replace them
    // on activation.
    object.setActive(false);
    auto& s = object.addComponent<StoreScriptHandler>();
    s.rewardPerLevels = {100, 150, 200};
    s.costOfProduct = {0, 500};
    object.setActive(true);  // created now, with the table installed
    // The scene's three rewards shrink to the table's two, so the list is replaced as a whole and
    // not merged entry by entry.
    EXPECT_EQ(s.rewardPerLevels, (std::vector<std::int32_t>{7, 9})) << prices;
    EXPECT_EQ(s.getRewardOfLevel(1), 9);
    EXPECT_EQ(s.costOfProduct, expected) << prices;
    // The handler must be gone before the next case. Otherwise the next one would count as a
    // duplicate of the single instance and remove its own object. The step lets the destruction
    // finish.
    engine_.destroy(object);
    engine_.step(1.0 / 60.0);
  }
}

TEST_F(StoreScriptHandlerTest, AFreshInstallHoldsNoCoinsUntilTheFirstGrantThenKeepsIt) {
  auto& s = makeStore();
  EXPECT_EQ(s.getTotalEarnedCoins(), 0);
  s.firstTimeComing(10000);
  EXPECT_EQ(s.getTotalEarnedCoins(), 10000);
  // This stored key marks the grant as done. It is separate from the balance, so spending down to
  // 0 does not bring the grant back.
  EXPECT_EQ(store_->getInt("FirstTimeComing_1", 0), 1);
  s.setTotalEarnedCoins(250);
  s.firstTimeComing(10000);  // a second grant of any value changes nothing
  s.firstTimeComing(5);
  EXPECT_EQ(s.getTotalEarnedCoins(), 250);
}

TEST_F(StoreScriptHandlerTest, TheStoredKeyIsTheTruthNotTheCopy) {
  auto& s = makeStore();
  s.setTotalEarnedCoins(40);
  store_->setInt("TotalCoinsEarned", 70);  // written behind its back
  // The public field is only a copy: it still holds 40 after the outside write.
  // getTotalEarnedCoins reads the store, returns 70 and refreshes the field on the way.
  EXPECT_EQ(s.totalEarnedCoins, 40);
  EXPECT_EQ(s.getTotalEarnedCoins(), 70);
  EXPECT_EQ(s.totalEarnedCoins, 70);
  s.setTotalEarnedCoins(-5);  // no bounds
  EXPECT_EQ(store_->getInt("TotalCoinsEarned", 0), -5);
}

// One row of the purchase check: the balance held, the index into costOfProduct = {0, 500, 1500},
// and the expected answer.
struct Purchase {
  int balance;
  int product;
  bool affordable;
};
class PurchaseTest : public StoreScriptHandlerTest, public ::testing::WithParamInterface<Purchase> {};

// The call answers whether the balance covers the price and leaves the stored coins as they were.
// A caller that completes a sale has to take the coins off itself.
TEST_P(PurchaseTest, BuyCurrentProductComparesWithoutDeducting) {
  auto& s = makeStore();
  s.setTotalEarnedCoins(GetParam().balance);
  EXPECT_EQ(s.buyCurrentProduct(GetParam().product), GetParam().affordable);
  EXPECT_EQ(store_->getInt("TotalCoinsEarned", 0), GetParam().balance);
}
// A balance equal to the price is enough (500 for 500), and one coin less is not. A free product
// passes at 0 but fails at -1, because the comparison is made for a price of 0 too.
INSTANTIATE_TEST_SUITE_P(Cases, PurchaseTest,
                         ::testing::Values(Purchase{500, 1, true}, Purchase{499, 1, false},
                                           Purchase{0, 0, true}, Purchase{-1, 0, false},
                                           Purchase{2000, 2, true}));

TEST_F(StoreScriptHandlerTest, TablesAnswerByIndexAndRefuseOutOfRangeWithoutReadingPastTheEnd) {
  auto& s = makeStore();
  EXPECT_EQ(s.getRewardOfLevel(1), 150);
  EXPECT_EQ(s.returnCostOfProduct(2), 1500);
  // Only indexes 0 and 1 exist here. Index 7 gives 0 and a log line that names the list and the
  // index.
  EXPECT_EQ(s.getRewardOfLevel(7), 0);
  EXPECT_TRUE(engine_.log().contains("rewardPerLevels has no entry 7"));
}

TEST_F(StoreScriptHandlerTest, OneInstanceSurvivesLoadsAndALaterDuplicateRemovesItsOwnObject) {
  auto& first = makeStore();
  EXPECT_EQ(StoreScriptHandler::storeScript.get(), &first);
  // Being in the persistent scene is what lets the handler outlive a change of the active scene.
  // It is there as soon as makeStore returns, with no frame run.
  EXPECT_EQ(&first.object().scene(), &engine_.persistentScene());

  // A Ref reads as false once its object is destroyed, so it can be tested after the step. A plain
  // reference would dangle by then.
  engine::Ref<engine::SceneObject> duplicate = &engine_.createObject("Store2");
  duplicate->addComponent<StoreScriptHandler>();
  engine_.step(1.0 / 60.0);
  EXPECT_FALSE(duplicate) << "the duplicate destroyed its own object";
  EXPECT_EQ(StoreScriptHandler::storeScript.get(), &first);

  // A new scene replaces the active one; the survivor stays.
  auto& next = engine_.createScene("Next");
  engine_.activateScene(next);
  EXPECT_EQ(StoreScriptHandler::storeScript.get(), &first);
}

// storeScript is static and outlives the engine. It must read as empty once the engine is
// destroyed, or a later engine's handler would find a dead instance in its place.
TEST(StoreScriptHandlerAcrossEngines, AnInstanceOfAnEngineThatIsGoneReadsAbsent) {
  {
    engine::Engine e;
    e.log().setConsole(false);
    e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
    e.createObject("Store").addComponent<StoreScriptHandler>();
    EXPECT_TRUE(StoreScriptHandler::storeScript);
  }
  EXPECT_FALSE(StoreScriptHandler::storeScript);
}

}  // namespace
}  // namespace game
