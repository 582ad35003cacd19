// One connectivity test at a time: ping the build's host and answer true when it replies within
// 119 milliseconds before the time-out; a request while a test runs is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Ping;
}

namespace game {

class CheckInternetConnectivity : public engine::Component {
 public:
  static constexpr const char* kTypeName = "CheckInternetConnectivity";
  static void describe(engine::TypeBuilder<CheckInternetConnectivity>& t);

  using Answer = std::function<void(bool, const engine::Ping&)>;
  // The longest reply time that still counts as connected.
  static constexpr int kMaxReplyMs = 119;

  static engine::Ref<CheckInternetConnectivity> _instance;

  float timeOut = 1.0f;   // seconds
  float tempTime = 0.0f;  // elapsed time of the running test
  bool busy = false;

  void awake() override;

  void CheckInternetConnection(Answer action);

 private:
  engine::Routine pingRoutine(std::string address, Answer action);
};

}  // namespace game
