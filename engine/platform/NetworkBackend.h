// What a network backend offers the game: reachability and pings with a reply time. The system
// backend asks the machine; the simulated one is scripted by tests and the command line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class NetworkReachability : std::uint8_t {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork,
};

std::string_view toString(NetworkReachability reachability);

// A ping in flight. Done once the host answered; a ping that gets no answer never reports done
// (the caller decides how long to wait).
class Ping {
 public:
  explicit Ping(std::string address) : address_(std::move(address)) {}
  virtual ~Ping() = default;
  Ping(const Ping&) = delete;
  Ping& operator=(const Ping&) = delete;

  const std::string& address() const { return address_; }
  virtual bool isDone() const = 0;
  // Reply time in whole milliseconds; -1 until done.
  virtual int time() const = 0;

 private:
  std::string address_;
};

class NetworkBackend {
 public:
  virtual ~NetworkBackend() = default;
  virtual NetworkReachability reachability() = 0;
  virtual std::shared_ptr<Ping> startPing(std::string_view address) = 0;
  // Called once per frame with the real time that passed.
  virtual void advance(double /*realSeconds*/) {}
};

}  // namespace engine
