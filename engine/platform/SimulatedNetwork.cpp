// Simulated pings count real frame time; the reply time they report is the one they were set
// up with, so a test of a threshold (119 ms against 120 ms) is exact.
#include "engine/platform/SimulatedNetwork.h"

#include <algorithm>

namespace engine {

// Pings that are answered by the passing of frame time alone. startPing gives each ping the reply
// time in force at that moment, so a later change of mode or reply time leaves pings under way as
// they were. The caller owns the ping and the network keeps a weak pointer, through which advance
// moves the clock of each ping still held.
class SimulatedNetwork::SimulatedPing : public Ping {
 public:
  SimulatedPing(std::string address, int replyMs) : Ping(std::move(address)), replyMs_(replyMs) {}
  bool isDone() const override { return done_; }
  int time() const override { return done_ ? replyMs_ : -1; }

  void advance(double seconds) {
    // A negative reply time never completes. With 120 ms and frames of 50 ms the ping is done on
    // the third advance, at 150 ms, and time() still says 120.
    if (done_ || replyMs_ < 0) return;
    elapsed_ += seconds;
    if (elapsed_ * 1000.0 >= static_cast<double>(replyMs_)) done_ = true;
  }

 private:
  int replyMs_;
  double elapsed_ = 0.0;
  bool done_ = false;
};

SimulatedNetwork::SimulatedNetwork(Mode mode) {
  setMode(mode);
}

std::optional<SimulatedNetwork::Mode> SimulatedNetwork::parseMode(std::string_view text) {
  if (text == "online") return Mode::Online;
  if (text == "offline") return Mode::Offline;
  if (text == "slow") return Mode::Slow;
  return std::nullopt;
}

void SimulatedNetwork::setFixedPingMilliseconds(std::optional<int> ms) {
  fixedPingMs_ = ms;
  // Runs the mode again so the new time applies at once; this also replaces values given to
  // setReachability or setReplyMilliseconds.
  setMode(mode_);
}

void SimulatedNetwork::setMode(Mode mode) {
  mode_ = mode;
  switch (mode) {
    case Mode::Online:
      reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
      replyMs_ = kOnlineReplyMs;
      break;
    case Mode::Offline:
      reachability_ = NetworkReachability::NotReachable;
      replyMs_ = kNoReply;
      break;
    case Mode::Slow:
      reachability_ = NetworkReachability::ReachableViaCarrierDataNetwork;
      replyMs_ = kSlowReplyMs;
      break;
  }
  if (fixedPingMs_ && mode != Mode::Offline) replyMs_ = *fixedPingMs_;
}

std::shared_ptr<Ping> SimulatedNetwork::startPing(std::string_view address) {
  ++pingsStarted_;
  auto ping = std::make_shared<SimulatedPing>(std::string(address), replyMs_);
  // Drops entries whose pings were released, or the list would grow with each ping started.
  std::erase_if(pings_, [](const auto& p) { return p.expired(); });
  pings_.push_back(ping);
  return ping;
}

void SimulatedNetwork::advance(double realSeconds) {
  for (const auto& weak : pings_)
    if (auto ping = weak.lock()) ping->advance(realSeconds);
}

}  // namespace engine
