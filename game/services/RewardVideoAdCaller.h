// Sits on a rewarded-video button: starts the flow, and turns its outcome into one of two
// event lists of the scene ("VideoWatches" and "RewardedVideoFailed" arrive as named messages).
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class RewardVideoAdCaller : public engine::Component {
 public:
  static constexpr const char* kTypeName = "RewardVideoAdCaller";
  static void describe(engine::TypeBuilder<RewardVideoAdCaller>& t);

  // A tag for the reward; 0 logs a reminder when the reward arrives.
  std::int32_t RewardInteger = 0;
  engine::EventList OnWatchVideoSuccess;
  engine::EventList OnWatchVideoFailed;

  void CallRewardedVideo();
  // Reached by the named message of the same name.
  void VideoWatches();
  void RewardedVideoFailed();
};

}  // namespace game
