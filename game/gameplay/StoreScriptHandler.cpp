// The coin store. The stored key is the source of truth; `totalEarnedCoins` is only a copy.
#include "game/gameplay/StoreScriptHandler.h"

#include <limits>

#include "engine/core/Engine.h"
#include "game/Prefs.h"
#include "game/gameplay/LevelTable.h"

namespace game {

namespace {
constexpr const char* kCoinsKey = "TotalCoinsEarned";
constexpr const char* kFirstTimeKey = "FirstTimeComing_1";

// Table entries out of range are a caller error; answer 0 and say so rather than read past the end.
std::int32_t entryOf(const engine::Component& c, const std::vector<std::int32_t>& table, std::int32_t index,
                     const char* tableName) {
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) {
    c.engine().log().error(std::string("StoreScriptHandler: ") + tableName + " has no entry " +
                           std::to_string(index));
    return 0;
  }
  return table[static_cast<std::size_t>(index)];
}
}  // namespace

engine::Ref<StoreScriptHandler> StoreScriptHandler::storeScript;

void StoreScriptHandler::describe(engine::TypeBuilder<StoreScriptHandler>& t) {
  t.field("totalEarnedCoins", &StoreScriptHandler::totalEarnedCoins)
      .field("rewardPerLevels", &StoreScriptHandler::rewardPerLevels)
      .field("costOfProduct", &StoreScriptHandler::costOfProduct)
      .op("firstTimeComing", &StoreScriptHandler::firstTimeComing)
      .op("setTotalEarnedCoins", &StoreScriptHandler::setTotalEarnedCoins)
      .op("getTotalEarnedCoins", &StoreScriptHandler::getTotalEarnedCoins)
      .op("getRewardOfLevel", &StoreScriptHandler::getRewardOfLevel)
      .op("buyCurrentProduct", &StoreScriptHandler::buyCurrentProduct)
      .op("returnCostOfProduct", &StoreScriptHandler::returnCostOfProduct);
}

void StoreScriptHandler::awake() {
  // The game's level table is the one source of rewards and prices where there is one; a scene's
  // own tables serve scenes run without it.
  if (const LevelTable* table = LevelTable::find(engine())) {
    rewardPerLevels = table->rewards();
    if (!table->characterPrices().empty()) costOfProduct = table->characterPrices();
  }
  if (!storeScript) {
    storeScript = this;
  } else {
    engine().destroy(object());
  }
  engine().keepAcrossLoads(object());
}

void StoreScriptHandler::firstTimeComing(std::int32_t temp) {
  auto& store = prefs(*this);
  if (store.getInt(kFirstTimeKey, 0) != 0) return;
  // The flag and the coins it grants land together: a kill between them would leave the flag set
  // and the coins never paid.
  engine::ProgressBatch batch;
  batch.setInt(kFirstTimeKey, 1);
  stageTotalEarnedCoins(temp, batch);
  store.commit(batch);
}

void StoreScriptHandler::setTotalEarnedCoins(std::int32_t temp) {
  totalEarnedCoins = temp;
  prefs(*this).setInt(kCoinsKey, temp);
}

void StoreScriptHandler::stageTotalEarnedCoins(std::int32_t temp, engine::ProgressBatch& batch) {
  totalEarnedCoins = temp;
  batch.setInt(kCoinsKey, temp);
}

std::int32_t StoreScriptHandler::clampedBalance(std::int64_t coins) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(coins < kLow ? kLow : (coins > kHigh ? kHigh : coins));
}

std::int32_t StoreScriptHandler::balanceAfter(std::int64_t change) {
  return clampedBalance(static_cast<std::int64_t>(getTotalEarnedCoins()) + change);
}

std::int32_t StoreScriptHandler::getTotalEarnedCoins() {
  totalEarnedCoins = prefs(*this).getInt(kCoinsKey, 0);
  return totalEarnedCoins;
}

std::int32_t StoreScriptHandler::getRewardOfLevel(std::int32_t temp) const {
  return entryOf(*this, rewardPerLevels, temp, "rewardPerLevels");
}

bool StoreScriptHandler::buyCurrentProduct(std::int32_t temp) {
  totalEarnedCoins = prefs(*this).getInt(kCoinsKey, 0);
  return totalEarnedCoins >= entryOf(*this, costOfProduct, temp, "costOfProduct");
}

std::int32_t StoreScriptHandler::returnCostOfProduct(std::int32_t temp) const {
  return entryOf(*this, costOfProduct, temp, "costOfProduct");
}

}  // namespace game
