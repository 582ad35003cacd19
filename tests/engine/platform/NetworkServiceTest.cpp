// Network reachability and pings: the simulated modes and reply times, the system backend's
// reading of interfaces and host addresses, and TCP pings that never leave this machine.
#include "engine/platform/NetworkService.h"

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/platform/SimulatedNetwork.h"
#include "engine/platform/SystemNetwork.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct ModeCase {
  const char* name;
  NetworkReachability reachability;
  // -1 means no reply, which is also what an unanswered ping gives as its time.
  int replyMs;
};

class SimulatedModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SimulatedModes, GiveTheirReachabilityAndReplyTime) {
  const auto mode = SimulatedNetwork::parseMode(GetParam().name);
  ASSERT_TRUE(mode);
  SimulatedNetwork net(*mode);
  EXPECT_EQ(net.reachability(), GetParam().reachability);
  auto ping = net.startPing("192.0.2.1");
  // 120 frames make 2 s, well past the slowest reply of 400 ms, so a ping still open after them
  // counts as never answered.
  for (int i = 0; i < 120; ++i) net.advance(kFrame);
  EXPECT_EQ(ping->isDone(), GetParam().replyMs >= 0);
  EXPECT_EQ(ping->time(), GetParam().replyMs);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SimulatedModes,
    ::testing::Values(ModeCase{"online", NetworkReachability::ReachableViaLocalAreaNetwork, 30},
                      ModeCase{"slow", NetworkReachability::ReachableViaCarrierDataNetwork, 400},
                      ModeCase{"offline", NetworkReachability::NotReachable, -1}),
    [](const ::testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.name); });

TEST(SimulatedNetwork, RefusesUnknownModeNames) {
  // Mode names are case-sensitive.
  EXPECT_FALSE(SimulatedNetwork::parseMode("Online"));
  EXPECT_FALSE(SimulatedNetwork::parseMode(""));
}

TEST(SimulatedNetwork, APingIsDoneOnceItsReplyTimeHasPassedAndReportsItExactly) {
  SimulatedNetwork net;
  net.setReplyMilliseconds(119);
  auto ping = net.startPing("192.0.2.1");
  // One millisecond short of the reply time, so the ping must still be open. The next 0.001 s
  // brings it to 119 ms.
  net.advance(0.118);
  EXPECT_FALSE(ping->isDone());
  EXPECT_EQ(ping->time(), -1);
  net.advance(0.001);
  EXPECT_TRUE(ping->isDone());
  EXPECT_EQ(ping->time(), 119);
}

TEST(NetworkService, AdvancesSimulatedPingsByRealTimeAlsoWhenTheGameIsFrozen) {
  Engine e;
  e.log().setConsole(false);
  auto sim = std::make_unique<SimulatedNetwork>();
  // Taken before the pointer is moved into the service. The object itself stays where it is, so
  // the reference remains good while the service owns it.
  SimulatedNetwork& net = *sim;
  auto& service = e.emplaceService<NetworkService>(std::move(sim), "192.0.2.7");
  EXPECT_EQ(service.pingHost(), "192.0.2.7");
  EXPECT_TRUE(service.reachable());
  e.time().setTimeScale(0.0f);
  auto ping = service.startPing(service.pingHost());
  // Two frames are about 33 ms, just enough for the 30 ms online reply, while game time stands
  // still at scale 0. Driven by game time, the ping would never finish.
  for (int i = 0; i < 2; ++i) e.step(kFrame);
  EXPECT_TRUE(ping->isDone());
  net.setMode(SimulatedNetwork::Mode::Offline);
  EXPECT_FALSE(service.reachable());
  EXPECT_EQ(net.pingsStarted(), 1);
}

struct TargetCase {
  const char* text;
  bool valid;
  const char* host;
  int port;
};

class PingTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PingTargets, AreNumericAddressesWithAnOptionalPort) {
  const auto t = PingTarget::parse(GetParam().text);
  // Compares both ways, so a bad text that parses fails just like a good one that does not. For
  // invalid texts host and port are not looked at.
  ASSERT_EQ(t.has_value(), GetParam().valid) << GetParam().text;
  if (!t) return;
  EXPECT_EQ(t->host, GetParam().host);
  EXPECT_EQ(t->port, GetParam().port);
}

// Without a port the target gets 443. A bare "::1" is taken whole as an address, so an IPv6
// address needs brackets before a port can follow. Port 0 and 70000 fall outside 1 to 65535, and a
// host name is refused because only numeric addresses are taken.
INSTANTIATE_TEST_SUITE_P(
    Texts, PingTargets,
    ::testing::Values(TargetCase{"127.0.0.1", true, "127.0.0.1", 443},
                      TargetCase{"127.0.0.1:8080", true, "127.0.0.1", 8080},
                      TargetCase{"::1", true, "::1", 443}, TargetCase{"[::1]:80", true, "::1", 80},
                      TargetCase{"example.com", false, "", 0}, TargetCase{"1.2.3.4:0", false, "", 0},
                      TargetCase{"1.2.3.4:70000", false, "", 0}, TargetCase{"1.2.3.4:", false, "", 0},
                      TargetCase{"[::1", false, "", 0}, TargetCase{"", false, "", 0}));

// A hand-built interface list, as getifaddrs would hand it over.
struct Interfaces {
  struct Entry {
    ifaddrs node{};
    sockaddr_storage addr{};
    std::string name;
  };
  // Each node points into its own entry and at the next one. Holding the entries by pointer keeps
  // them in place when the vector grows; stored by value, they would move and leave those pointers
  // dangling.
  std::vector<std::unique_ptr<Entry>> entries;

  Interfaces& add(const char* name, int family, unsigned flags) {
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->addr.ss_family = static_cast<sa_family_t>(family);
    entry->node.ifa_name = entry->name.data();
    entry->node.ifa_flags = flags;
    // A negative family stands for an interface with no address at all, which getifaddrs reports
    // as a null ifa_addr.
    entry->node.ifa_addr = family < 0 ? nullptr : reinterpret_cast<sockaddr*>(&entry->addr);
    // Must come before the push_back, while back() is still the previous entry.
    if (!entries.empty()) entries.back()->node.ifa_next = &entry->node;
    entries.push_back(std::move(entry));
    return *this;
  }
  const ifaddrs* list() const { return entries.empty() ? nullptr : &entries.front()->node; }
};

TEST(SystemReachability, CountsOnlyAnInterfaceOtherThanLoopbackThatIsUpRunningAndAddressed) {
  constexpr unsigned up = IFF_UP | IFF_RUNNING;
  EXPECT_EQ(reachabilityOf(nullptr), NetworkReachability::NotReachable);
  Interfaces loopbackOnly;
  loopbackOnly.add("lo", AF_INET, up | IFF_LOOPBACK).add("lo", AF_INET6, up | IFF_LOOPBACK);
  EXPECT_EQ(reachabilityOf(loopbackOnly.list()), NetworkReachability::NotReachable);
  Interfaces down;
  // Both other interfaces have an address family that would count, but eth0 is up without running
  // and wlan0 is neither.
  down.add("lo", AF_INET, up | IFF_LOOPBACK).add("eth0", AF_INET, IFF_UP).add("wlan0", AF_INET6, 0);
  EXPECT_EQ(reachabilityOf(down.list()), NetworkReachability::NotReachable);
  Interfaces noAddress;
  // AF_PACKET is a link-layer address, not an IP one, and eth1 has a null address, so neither
  // counts even though both are up and running.
  noAddress.add("eth0", AF_PACKET, up).add("eth1", -1, up);
  EXPECT_EQ(reachabilityOf(noAddress.list()), NetworkReachability::NotReachable);
  Interfaces wired;
  // The loopback entry comes first and must be passed over, not end the search. An IPv6 address
  // alone is enough.
  wired.add("lo", AF_INET, up | IFF_LOOPBACK).add("eth0", AF_INET6, up);
  EXPECT_EQ(reachabilityOf(wired.list()), NetworkReachability::ReachableViaLocalAreaNetwork);
}

// A TCP socket on the loopback address; listening, or closed again to leave a refusing port.
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listening) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the system picks a free one, and getsockname then
    // reads back which it was. This keeps tests from clashing over a fixed port.
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (listening) {
      // Nothing ever calls accept: the system completes connections into the backlog by itself,
      // which is all a ping needs.
      listen(fd_, 4);
    } else {
      close(fd_);
      // Marks the socket as closed, so the destructor does not close a descriptor number that may
      // by then belong to something else.
      fd_ = -1;
    }
  }
  ~LoopbackPort() {
    if (fd_ >= 0) close(fd_);
  }
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

bool waitDone(const Ping& ping) {
  // Waits at most 500 times 10 ms, about 5 s, then reports whether the ping finished, so a lost
  // answer fails the test instead of hanging it.
  for (int i = 0; i < 500 && !ping.isDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ping.isDone();
}

TEST(SystemPing, ALoopbackHostThatAcceptsAnswers) {
  Log log;
  log.setConsole(false);
  SystemNetwork net(log);
  LoopbackPort port(true);
  auto ping = net.startPing(port.address());
  ASSERT_TRUE(waitDone(*ping));
  EXPECT_GE(ping->time(), 0);
}

// A refusal has to come from the host itself, so it proves the host is there just as an accepted
// connection does.
TEST(SystemPing, ARefusedConnectionStillCountsAsAnAnswer) {
  Log log;
  log.setConsole(false);
  SystemNetwork net(log);
  LoopbackPort port(false);
  auto ping = net.startPing(port.address());
  ASSERT_TRUE(waitDone(*ping));
  EXPECT_GE(ping->time(), 0);
}

TEST(SystemPing, AHostNameIsRefusedWithAMessageAndNeverAnswers) {
  Log log;
  log.setConsole(false);
  log.startCapture();
  SystemNetwork net(log);
  auto ping = net.startPing("ping.example");
  // No waiting here: the name is turned down inside startPing, and the returned ping simply stays
  // open with time -1.
  EXPECT_FALSE(ping->isDone());
  EXPECT_EQ(ping->time(), -1);
  EXPECT_TRUE(log.contains("\"ping.example\": the ping host must be a numeric IPv4 or IPv6 address"));
}

TEST(SimulatedNetwork, AFixedPingTimeHoldsForTheAnsweringModesAcrossChanges) {
  SimulatedNetwork net(SimulatedNetwork::Mode::Slow);
  // Replaces the 400 ms of the slow mode. The ping is still open at 0.119 s and done at 0.120 s,
  // and reports 120.
  net.setFixedPingMilliseconds(120);
  EXPECT_EQ(net.replyMilliseconds(), 120);
  auto ping = net.startPing("192.0.2.7");
  net.advance(0.119);
  EXPECT_FALSE(ping->isDone());
  net.advance(0.001);
  EXPECT_EQ(ping->time(), 120);
  // Offline wins over the fixed time but does not erase it: going back online gives 120 again,
  // until nullopt restores the mode's own reply time.
  net.setMode(SimulatedNetwork::Mode::Offline);
  EXPECT_EQ(net.replyMilliseconds(), SimulatedNetwork::kNoReply) << "offline still answers nothing";
  net.setMode(SimulatedNetwork::Mode::Online);
  EXPECT_EQ(net.replyMilliseconds(), 120);
  EXPECT_EQ(net.mode(), SimulatedNetwork::Mode::Online);
  net.setFixedPingMilliseconds(std::nullopt);
  EXPECT_EQ(net.replyMilliseconds(), SimulatedNetwork::kOnlineReplyMs);
}

TEST(NetworkService, EachReachabilityCheckIsADebugLineWhileDebugLinesAreOn) {
  Engine e;
  e.log().setConsole(false);
  e.log().startCapture();
  auto sim = std::make_unique<SimulatedNetwork>(SimulatedNetwork::Mode::Offline);
  auto& service = e.emplaceService<NetworkService>(std::move(sim), "192.0.2.7");
  // The service is built without a log, so it has to be handed one before its checks can leave
  // lines.
  service.setLog(&e.log());
  EXPECT_FALSE(service.reachable());
  // The second check gives the same result and must still add its own line, hence the two lines
  // below.
  EXPECT_FALSE(service.reachable());
  const auto lines = e.log().captured();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, LogLevel::Debug);
  EXPECT_EQ(lines[0].text, "Network: reachability check: not reachable");
  // Drops the two earlier lines, so the last check sees only what is written after debug lines are
  // turned off.
  e.log().clearCapture();
  e.log().setMinLevel(LogLevel::Info);
  EXPECT_FALSE(service.reachable());
  EXPECT_TRUE(e.log().captured().empty());
}

}  // namespace
}  // namespace engine
