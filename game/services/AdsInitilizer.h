// Starts the ad client once the device is online, looking again every 31 seconds until it is.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class AdsInitilizer : public engine::Component {
 public:
  static constexpr const char* kTypeName = "AdsInitilizer";
  static void describe(engine::TypeBuilder<AdsInitilizer>& t) {
    t.op("CallAdsNow", &AdsInitilizer::CallAdsNow);
  }

  // Nothing in the code calls this; a scene event must.
  void CallAdsNow();

 private:
  engine::Routine waitForNetwork();
};

}  // namespace game
