// The network service forwards to its backend; only time passes through it.
#include "engine/platform/NetworkService.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// Hands reachability queries and each frame's unscaled time to a backend it owns, which must not
// be null.
NetworkService::NetworkService(std::unique_ptr<NetworkBackend> backend, std::string pingHost)
    : backend_(std::move(backend)), pingHost_(std::move(pingHost)) {}

NetworkService* NetworkService::find(Engine& engine) {
  return engine.findService<NetworkService>();
}

NetworkReachability NetworkService::internetReachability() {
  const NetworkReachability r = backend_->reachability();
  // Testing debugEnabled first avoids building the message when debug lines are off; the result is
  // returned unchanged either way.
  if (log_ && log_->debugEnabled()) log_->debug("Network: reachability check: " + std::string(toString(r)));
  return r;
}

void NetworkService::processInput(Engine& engine) {
  backend_->advance(engine.time().unscaledDeltaTime());
}

}  // namespace engine
