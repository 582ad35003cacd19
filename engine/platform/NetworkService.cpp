// The network service forwards to its backend; only time passes through it.
#include "engine/platform/NetworkService.h"

#include "engine/core/Engine.h"

namespace engine {

NetworkService::NetworkService(std::unique_ptr<NetworkBackend> backend, std::string pingHost)
    : backend_(std::move(backend)), pingHost_(std::move(pingHost)) {}

NetworkService* NetworkService::find(Engine& engine) {
  return engine.findService<NetworkService>();
}

void NetworkService::processInput(Engine& engine) {
  backend_->advance(engine.time().unscaledDeltaTime());
}

}  // namespace engine
