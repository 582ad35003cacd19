// The ping is polled every 0.05 s of real time. The elapsed counter adds unscaled frame time,
// so a test also ends while the game is frozen at time scale 0.
#include "game/services/CheckInternetConnectivity.h"

#include "engine/core/Engine.h"
#include "engine/platform/NetworkService.h"

namespace game {

engine::Ref<CheckInternetConnectivity> CheckInternetConnectivity::_instance;

namespace {
constexpr double kPollSeconds = 0.05;

// Stands in when the run has no network service: it never answers, so the test times out.
class UnansweredPing : public engine::Ping {
 public:
  using Ping::Ping;
  bool isDone() const override { return false; }
  int time() const override { return -1; }
};
}  // namespace

void CheckInternetConnectivity::describe(engine::TypeBuilder<CheckInternetConnectivity>& t) {
  t.field("timeOut", &CheckInternetConnectivity::timeOut)
      .field("tempTime", &CheckInternetConnectivity::tempTime)
      .field("busy", &CheckInternetConnectivity::busy);
}

void CheckInternetConnectivity::awake() {
  if (!_instance) _instance = this;
}

void CheckInternetConnectivity::CheckInternetConnection(Answer action) {
  if (busy) return;
  busy = true;
  engine::NetworkService* network = engine::NetworkService::find(engine());
  startRoutine(pingRoutine(network ? network->pingHost() : std::string(), std::move(action)));
}

engine::Routine CheckInternetConnectivity::pingRoutine(std::string address, Answer action) {
  const engine::WaitRealSeconds pause{kPollSeconds};
  engine::NetworkService* network = engine::NetworkService::find(engine());
  const std::shared_ptr<engine::Ping> ping =
      network ? network->startPing(address) : std::make_shared<UnansweredPing>(address);
  while (!ping->isDone()) {
    if (tempTime >= timeOut) break;
    tempTime += engine().time().unscaledDeltaTime();
    co_await pause;
  }
  const float elapsed = tempTime;
  busy = false;
  tempTime = 0.0f;
  if (elapsed >= timeOut) {
    action(false, *ping);
  } else {
    action(ping->time() <= kMaxReplyMs, *ping);
  }
}

}  // namespace game
