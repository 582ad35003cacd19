// The middle of the rewarded flow. The connectivity answer may arrive after this component is
// gone; the handler holds a reference and then does nothing.
#include "game/services/WatchRewardedVideoAd.h"

#include <exception>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/EventList.h"
#include "engine/platform/NetworkBackend.h"
#include "game/services/CheckInternetConnectivity.h"
#include "game/services/InitializeIronSource.h"
#include "game/services/NetworkReachable.h"

namespace game {

// Puts a request through three checks in turn: reachability, the ping answer, and a video ready in
// the glue. A no at any of them sends "RewardedVideoFailed"; success is not reported from here.
// callBackObject is static and read when the message is sent, so a failure goes to the object
// stored last, even if an earlier request caused it.
engine::Ref<WatchRewardedVideoAd> WatchRewardedVideoAd::instance;
engine::Ref<engine::SceneObject> WatchRewardedVideoAd::callBackObject;

void WatchRewardedVideoAd::describe(engine::TypeBuilder<WatchRewardedVideoAd>& t) {
  t.op("CallRewardedAd", &WatchRewardedVideoAd::CallRewardedAd)
      .op("CallIronsourceRewardedAd", &WatchRewardedVideoAd::CallIronsourceRewardedAd);
}

void WatchRewardedVideoAd::CallRewardedAd() {
  try {
    if (!networkReachable(*this)) {
      engine::sendMessage(callBackObject, "RewardedVideoFailed");
      return;
    }
    if (CheckInternetConnectivity* check = CheckInternetConnectivity::_instance.get()) {
      const engine::Ref<WatchRewardedVideoAd> self(this);
      check->CheckInternetConnection([self](bool resp, const engine::Ping& p) {
        if (WatchRewardedVideoAd* watch = self.get()) watch->InternetResponce(resp, p);
      });
    }
  } catch (const std::exception& e) {
    engine().log().error(std::string("WatchRewardedVideoAd: ") + e.what());
  }
}

void WatchRewardedVideoAd::InternetResponce(bool resp, const engine::Ping&) {
  if (!resp) {
    engine::sendMessage(callBackObject, "RewardedVideoFailed");
    return;
  }
  CallIronsourceRewardedAd();
}

void WatchRewardedVideoAd::CallIronsourceRewardedAd() {
  // Needs its own try: reached from the ping callback, it may run after CallRewardedAd has
  // returned, when that method's catch no longer covers it.
  try {
    InitializeIronSource* glue = InitializeIronSource::instance.get();
    // A null glue short-circuits the test, so no glue and no ready video end in the same failure
    // message.
    if (glue && glue->HasIronSourceRewarded()) {
      glue->ShowIronRewarded();
    } else {
      engine::sendMessage(callBackObject, "RewardedVideoFailed");
    }
  } catch (const std::exception& e) {
    engine().log().error(std::string("WatchRewardedVideoAd: ") + e.what());
  }
}

}  // namespace game
