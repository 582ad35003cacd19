// The button side of the rewarded flow; failures inside are caught and logged, after which
// neither list runs.
#include "game/services/RewardVideoAdCaller.h"

#include <exception>
#include <string>

#include "engine/core/Engine.h"
#include "game/services/NetworkReachable.h"
#include "game/services/WatchRewardedVideoAd.h"

namespace game {

// Runs the failure list at once when nothing is reachable; otherwise it records its own object as
// the shared callBackObject and passes the request to the WatchRewardedVideoAd instance. The
// outcome comes back as a message to that object, so the op names registered here have to match
// the strings the senders use, such as "RewardedVideoFailed".
void RewardVideoAdCaller::describe(engine::TypeBuilder<RewardVideoAdCaller>& t) {
  t.field("RewardInteger", &RewardVideoAdCaller::RewardInteger)
      .field("OnWatchVideoSuccess", &RewardVideoAdCaller::OnWatchVideoSuccess)
      .field("OnWatchVideoFailed", &RewardVideoAdCaller::OnWatchVideoFailed)
      .op("CallRewardedVideo", &RewardVideoAdCaller::CallRewardedVideo)
      .op("VideoWatches", &RewardVideoAdCaller::VideoWatches)
      .op("RewardedVideoFailed", &RewardVideoAdCaller::RewardedVideoFailed);
}

void RewardVideoAdCaller::CallRewardedVideo() {
  try {
    if (!networkReachable(*this)) {
      engine().log().info("No, Network Available");
      OnWatchVideoFailed.invoke();
      return;
    }
    // Stored before the call because CallRewardedAd can send its failure message before it
    // returns.
    WatchRewardedVideoAd::callBackObject = &object();
    if (WatchRewardedVideoAd::instance) WatchRewardedVideoAd::instance->CallRewardedAd();
  } catch (const std::exception& e) {
    engine().log().error(std::string("RewardVideoAdCaller: ") + e.what());
  }
}

void RewardVideoAdCaller::VideoWatches() {
  try {
    OnWatchVideoSuccess.invoke();
    // Comes after the list, so a listener that throws also skips this line.
    if (RewardInteger == 0) engine().log().info("Set rewarded here for index 0");
  } catch (const std::exception& e) {
    engine().log().error(std::string("RewardVideoAdCaller: ") + e.what());
  }
}

void RewardVideoAdCaller::RewardedVideoFailed() {
  OnWatchVideoFailed.invoke();
}

}  // namespace game
