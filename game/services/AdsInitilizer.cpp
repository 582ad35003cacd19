// The online start-up: one second, a look at the network, then either the client starts or,
// after thirty more seconds, a fresh copy of the routine takes over.
#include "game/services/AdsInitilizer.h"

#include "game/services/InitializeIronSource.h"
#include "game/services/NetworkReachable.h"

namespace game {

void AdsInitilizer::CallAdsNow() {
  startRoutine(waitForNetwork());
}

engine::Routine AdsInitilizer::waitForNetwork() {
  co_await engine::WaitRealSeconds{1.0};
  if (networkReachable(*this)) {
    if (InitializeIronSource::instance) InitializeIronSource::instance->CallAds();
    co_return;
  }
  co_await engine::WaitRealSeconds{30.0};
  startRoutine(waitForNetwork());
}

}  // namespace game
