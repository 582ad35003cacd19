// The coin store: the balance, the level rewards and the character prices. One instance for the
// whole run of the app; it survives scene loads and a later duplicate removes its own object.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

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
};

}  // namespace game
