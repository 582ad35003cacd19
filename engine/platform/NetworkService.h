// The network as the game sees it: reachability and pings, from the system or a simulated
// backend, plus the host the build asks connectivity tests to ping. An engine service.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/EngineSystem.h"
#include "engine/platform/NetworkBackend.h"

namespace engine {

class Engine;
class Log;

class NetworkService : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Network; }
  NetworkService(std::unique_ptr<NetworkBackend> backend, std::string pingHost);

  static NetworkService* find(Engine& engine);

  // Every check is a debug line of `log` when one is set.
  NetworkReachability internetReachability();
  bool reachable() { return internetReachability() != NetworkReachability::NotReachable; }
  std::shared_ptr<Ping> startPing(std::string_view address) { return backend_->startPing(address); }
  // The build's ping host.
  const std::string& pingHost() const { return pingHost_; }
  // Where the reachability checks are told (nullptr: nowhere).
  void setLog(Log* log) { log_ = log; }
  void setPingHost(std::string host) { pingHost_ = std::move(host); }

  NetworkBackend& backend() { return *backend_; }
  void setBackend(std::unique_ptr<NetworkBackend> backend) { backend_ = std::move(backend); }

  // Simulated pings advance by real frame time.
  void processInput(Engine& engine) override;

 private:
  std::unique_ptr<NetworkBackend> backend_;
  std::string pingHost_;
  Log* log_ = nullptr;
};

}  // namespace engine
