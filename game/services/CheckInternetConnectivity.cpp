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
  engine::NetworkService* network = engine::NetworkService::find(engine());
  std::string address = network ? network->pingHost() : std::string();
  if (!object().activeInHierarchy()) {
    // No routine can run on an inactive object: answer "not connected" now rather than never.
    engine().log().warning("CheckInternetConnectivity on '" + object().path() +
                           "': inactive, so no connectivity test runs; answering not connected");
    action(false, UnansweredPing(address));
    return;
  }
  startRoutine(pingRoutine(std::move(address), std::move(action)));
}

engine::Routine CheckInternetConnectivity::pingRoutine(std::string address, Answer action) {
  // The routine ends early when its object is deactivated or destroyed; however it ends, the
  // next test must not find the checker busy for ever.
  struct ClearOnExit {
    engine::Ref<CheckInternetConnectivity> self;
    ~ClearOnExit() {
      if (CheckInternetConnectivity* c = self.get()) {
        c->busy = false;
        c->tempTime = 0.0f;
      }
    }
  };
  const ClearOnExit clear{engine::Ref<CheckInternetConnectivity>(this)};
  busy = true;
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
