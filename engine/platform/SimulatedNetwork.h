// A network that exists only in the run: online, offline or slow, with pings answered after a
// set number of milliseconds of frame time. Tests and `--network` use it; it sends nothing.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/platform/NetworkBackend.h"

namespace engine {

class SimulatedNetwork : public NetworkBackend {
 public:
  enum class Mode : std::uint8_t { Online, Offline, Slow };
  static constexpr int kOnlineReplyMs = 30;
  static constexpr int kSlowReplyMs = 400;
  // A reply time that means "never answers".
  static constexpr int kNoReply = -1;

  explicit SimulatedNetwork(Mode mode = Mode::Online);

  // "online", "offline" or "slow".
  static std::optional<Mode> parseMode(std::string_view text);

  // Sets reachability and reply time as the mode gives them (the fixed ping time, when one is set,
  // for the modes that answer).
  void setMode(Mode mode);
  Mode mode() const { return mode_; }
  // Pings of the modes that answer (online, slow) take this many milliseconds, in this mode and
  // every later one; nullopt: each mode's own time.
  void setFixedPingMilliseconds(std::optional<int> ms);
  void setReachability(NetworkReachability reachability) { reachability_ = reachability; }
  // Pings started from now on answer after this many milliseconds (kNoReply: never).
  void setReplyMilliseconds(int ms) { replyMs_ = ms; }
  int replyMilliseconds() const { return replyMs_; }
  int pingsStarted() const { return pingsStarted_; }

  NetworkReachability reachability() override { return reachability_; }
  std::shared_ptr<Ping> startPing(std::string_view address) override;
  void advance(double realSeconds) override;

 private:
  class SimulatedPing;
  Mode mode_ = Mode::Online;
  std::optional<int> fixedPingMs_;
  NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
  int replyMs_ = kOnlineReplyMs;
  int pingsStarted_ = 0;
  std::vector<std::weak_ptr<SimulatedPing>> pings_;
};

}  // namespace engine
