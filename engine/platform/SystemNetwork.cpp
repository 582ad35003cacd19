// System reachability and TCP pings. A ping runs on a worker thread of its own: the connect
// time is measured there exactly, and the frame never waits on the network. A refused
// connection still counts as an answer, since the host replied.
#include "engine/platform/SystemNetwork.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace engine {

// Judges reachability from the machine's interfaces and times pings by opening a TCP connection.
// startPing parses the address first: a numeric one gets a TcpPing, whose worker thread stores a
// single atomic result that the frame polls through isDone and time, and any other text gets a
// DeadPing that stays unanswered. reachability keeps its last result for a second before it reads
// the interfaces again.
std::string_view toString(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable: return "not reachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "carrier data network";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "local area network";
  }
  return "unknown";
}

// Splits the text by its shape, then checks the host. Brackets mark off an address that has colons
// of its own, a single colon separates host and port, and several colons without brackets leave
// the whole text as the host with the default port.
std::optional<PingTarget> PingTarget::parse(std::string_view text) {
  PingTarget t;
  std::string_view host = text;
  std::string_view port;
  bool hasPort = false;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      hasPort = true;
    }
  } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    if (text.find(':', colon + 1) == std::string_view::npos) {  // one colon: host:port
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      hasPort = true;
    }  // more colons: a bare IPv6 address
  }
  if (hasPort) {
    int p = 0;
    auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
    // from_chars stops at the first character that is not a digit, so the end pointer must be
    // compared too: "80x" parses as 80 but is refused here. An empty port, as in a trailing colon,
    // fails with an error code, and 70000 fails the range.
    if (ec != std::errc() || ptr != port.data() + port.size() || p < 1 || p > 65535) return std::nullopt;
    t.port = p;
  }
  t.host = std::string(host);
  in_addr v4{};
  in6_addr v6{};
  // inet_pton takes numeric forms only, so no name lookup happens here. The parsed bytes are
  // dropped; the worker parses the host again into its socket address.
  if (inet_pton(AF_INET, t.host.c_str(), &v4) != 1 && inet_pton(AF_INET6, t.host.c_str(), &v6) != 1)
    return std::nullopt;
  return t;
}

NetworkReachability reachabilityOf(const ifaddrs* interfaces) {
  for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
    // getifaddrs may list an interface without an address, with a null pointer here.
    if (!i->ifa_addr) continue;
    const int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = i->ifa_flags;
    // An interface can be up without running, for example with its cable unplugged, so both flags
    // are needed.
    if ((flags & IFF_LOOPBACK) || !(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
    return NetworkReachability::ReachableViaLocalAreaNetwork;
  }
  return NetworkReachability::NotReachable;
}

namespace {

class TcpPing : public Ping {
 public:
  TcpPing(std::string address, const PingTarget& target) : Ping(std::move(address)) {
    // The target is captured by value because the caller's copy may be gone before the thread
    // reads it.
    worker_ = std::thread([this, target] { run(target); });
  }
  ~TcpPing() override {
    // The worker uses this object's members, so it must end before they are destroyed. Setting the
    // flag first keeps the join short: the wait loop looks at it after each poll of at most 20 ms.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
  }
  TcpPing(const TcpPing&) = delete;
  TcpPing& operator=(const TcpPing&) = delete;

  bool isDone() const override { return replyMs_.load() >= 0; }
  int time() const override { return replyMs_.load(); }

 private:
  void run(const PingTarget& target) {
    sockaddr_storage addr{};
    socklen_t len = 0;
    int family = AF_INET;
    if (auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
        inet_pton(AF_INET, target.host.c_str(), &a4->sin_addr) == 1) {
      a4->sin_family = AF_INET;
      a4->sin_port = htons(static_cast<std::uint16_t>(target.port));
      len = sizeof(sockaddr_in);
    } else {
      auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
      if (inet_pton(AF_INET6, target.host.c_str(), &a6->sin6_addr) != 1) return;
      a6->sin6_family = AF_INET6;
      a6->sin6_port = htons(static_cast<std::uint16_t>(target.port));
      len = sizeof(sockaddr_in6);
      family = AF_INET6;
    }
    // Non-blocking, so connect returns at once with EINPROGRESS and the loop below sets the time
    // limit instead of the system's longer one.
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const auto start = std::chrono::steady_clock::now();
    bool answered = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
      answered = true;
    } else if (errno == ECONNREFUSED) {
      answered = true;
    } else if (errno == EINPROGRESS) {
      // Short slices, so a ping dropped by its owner ends quickly.
      const auto deadline = start + std::chrono::duration<double>(SystemNetwork::kPingTimeoutSeconds);
      while (!cancel_ && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLOUT, 0};
        const int r = poll(&p, 1, 20);
        if (r < 0 && errno != EINTR) break;
        // Zero is a slice that ran out and a negative value here is an interrupted call; both go
        // back to check the cancel flag and the deadline.
        if (r <= 0) continue;
        int err = 0;
        socklen_t errLen = sizeof(err);
        // A socket turns writable when the connection fails as well as when it succeeds, so
        // SO_ERROR tells the two apart. An unreachable host, for instance, is not an answer.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen);
        answered = err == 0 || err == ECONNREFUSED;
        break;
      }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    close(fd);
    if (answered)
      replyMs_ = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }

  // Holds both state and result: -1 means no answer, and stays so after a time-out or a failure. A
  // reply under one millisecond is stored as 0, which counts as done.
  std::atomic<int> replyMs_{-1};
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};

// A ping that can never be answered (a host that is not a numeric address).
class DeadPing : public Ping {
 public:
  using Ping::Ping;
  bool isDone() const override { return false; }
  int time() const override { return -1; }
};

}  // namespace

SystemNetwork::SystemNetwork(Log& log) : log_(log) {}

NetworkReachability SystemNetwork::reachability() {
  const auto now = std::chrono::steady_clock::now();
  if (checkedAt_ && now - *checkedAt_ < std::chrono::seconds(1)) return cached_;
  // Stamped before the read, so a failed read is also kept for a second and not retried each
  // frame.
  checkedAt_ = now;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    cached_ = NetworkReachability::NotReachable;
    return cached_;
  }
  cached_ = reachabilityOf(list);
  freeifaddrs(list);
  return cached_;
}

std::shared_ptr<Ping> SystemNetwork::startPing(std::string_view address) {
  const auto target = PingTarget::parse(address);
  if (!target) {
    log_.warning("Network: cannot ping \"" + std::string(address) +
                 "\": the ping host must be a numeric IPv4 or IPv6 address, optionally with :port");
    // An unanswered ping in place of a null pointer lets the caller poll it like any other.
    return std::make_shared<DeadPing>(std::string(address));
  }
  return std::make_shared<TcpPing>(std::string(address), *target);
}

}  // namespace engine
