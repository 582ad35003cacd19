// The coin store: the balance, the level rewards and the character prices. One instance for the
// whole run of the app; it survives scene loads and a later duplicate removes its own object.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/ProgressStore.h"

namespace game {

class StoreScriptHandler : public engine::Component {
 public:
  static constexpr const char* kTypeName = "StoreScriptHandler";
  static void describe(engine::TypeBuilder<StoreScriptHandler>& t);

  static engine::Ref<StoreScriptHandler> storeScript;

  std::int32_t totalEarnedCoins = 0;
  std::vector<std::int32_t> rewardPerLevels;
  std::vector<std::int32_t> costOfProduct;

  void awake() override;

  void firstTimeComing(std::int32_t temp);
  void setTotalEarnedCoins(std::int32_t temp);
  std::int32_t getTotalEarnedCoins();
  std::int32_t getRewardOfLevel(std::int32_t temp) const;
  // True when the balance can pay character `temp`; deducts nothing.
  bool buyCurrentProduct(std::int32_t temp);
  std::int32_t returnCostOfProduct(std::int32_t temp) const;

  // The one place coin sums are made: in 64 bits, then clamped to the int32 range, so a balance
  // near the limit plus a reward (or minus a price) never wraps.
  static std::int32_t clampedBalance(std::int64_t coins);
  // The stored balance plus `change` (a reward, or a price as a negative number), clamped.
  std::int32_t balanceAfter(std::int64_t change);
  // setTotalEarnedCoins as part of a larger change: the balance lands in `batch`, which the caller
  // commits together with what the coins paid for or came with.
  void stageTotalEarnedCoins(std::int32_t temp, engine::ProgressBatch& batch);
};

}  // namespace game
