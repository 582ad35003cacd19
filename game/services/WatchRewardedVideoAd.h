// Between the button and the ad glue: confirms the device is online and answers a ping in
// time, then has the glue show the video; failures go back to the button as a named message.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Ping;
}

namespace game {

class WatchRewardedVideoAd : public engine::Component {
 public:
  static constexpr const char* kTypeName = "WatchRewardedVideoAd";
  static void describe(engine::TypeBuilder<WatchRewardedVideoAd>& t);

  static engine::Ref<WatchRewardedVideoAd> instance;
  // The object that started the current flow; kept until another flow starts.
  static engine::Ref<engine::SceneObject> callBackObject;

  void start() override { instance = this; }

  void CallRewardedAd();
  void CallIronsourceRewardedAd();

 private:
  void InternetResponce(bool resp, const engine::Ping& p);
};

}  // namespace game
