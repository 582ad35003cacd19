// The machine's own network: reachability from its interfaces, pings as the time a TCP
// connection to the host takes to be accepted or refused (no raw sockets, no privileges).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/NetworkBackend.h"

struct ifaddrs;

namespace engine {

class Log;

// A host to ping: a numeric IPv4 or IPv6 address with an optional port ("192.0.2.1",
// "192.0.2.1:443", "[2001:db8::1]:443"). Names are refused: resolving one could block a frame.
struct PingTarget {
  std::string host;
  int port = 443;
  static std::optional<PingTarget> parse(std::string_view text);
};

// The reachability a list of interfaces gives: an interface other than loopback that is up and
// running with an IPv4 or IPv6 address counts as a local network.
NetworkReachability reachabilityOf(const ifaddrs* interfaces);

class SystemNetwork : public NetworkBackend {
 public:
  static constexpr double kPingTimeoutSeconds = 5.0;

  explicit SystemNetwork(Log& log);

  // Read from the interfaces at most once a second, so asking every frame stays cheap.
  NetworkReachability reachability() override;
  std::shared_ptr<Ping> startPing(std::string_view address) override;

 private:
  Log& log_;
  NetworkReachability cached_ = NetworkReachability::NotReachable;
  std::optional<std::chrono::steady_clock::time_point> checkedAt_;
};

}  // namespace engine
