// The system network in a browser tab. A page cannot open raw connections, so reachability is the
// browser's own online flag and a ping is the time of a small request to the page's own server
// (the address asked for is kept for the caller but not dialled).
#include <chrono>

#include <emscripten.h>

#include "engine/core/Log.h"
#include "engine/platform/SystemNetwork.h"

namespace engine {

namespace {

EM_JS(int, sightline_online, (), { return navigator.onLine ? 1 : 0; });

// Starts a request and returns its number; its time in ms (or -1 when it failed) appears once
// it ends.
// (No arrow functions in EM_JS bodies: the formatter would split "=>".)
EM_JS(int, sightline_ping_start, (), {
  const pings = Module.sightlinePings || (Module.sightlinePings = {next : 1, times : {}});
  const id = pings.next++;
  const start = performance.now();
  fetch('index.html', {method : 'HEAD', cache : 'no-store'})
      .then(function(r) { pings.times[id] = r.ok ? Math.max(1, Math.round(performance.now() - start)) : -1; })
      .catch(function() { pings.times[id] = -1; });
  return id;
});

// -2 while the request runs.
EM_JS(int, sightline_ping_time, (int id), {
  const pings = Module.sightlinePings;
  return pings && id in pings.times ? pings.times[id] : -2;
});

class PageRequestPing : public Ping {
 public:
  explicit PageRequestPing(std::string address) : Ping(std::move(address)), id_(sightline_ping_start()) {}
  bool isDone() const override { return sightline_ping_time(id_) != -2; }
  int time() const override {
    const int t = sightline_ping_time(id_);
    return t >= 0 ? t : -1;
  }

 private:
  int id_;
};

}  // namespace

std::string_view toString(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable: return "not reachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "carrier data network";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "local area network";
  }
  return "unknown";
}

SystemNetwork::SystemNetwork(Log& log) : log_(log) {}

NetworkReachability SystemNetwork::reachability() {
  cached_ = sightline_online() ? NetworkReachability::ReachableViaLocalAreaNetwork
                               : NetworkReachability::NotReachable;
  return cached_;
}

std::shared_ptr<Ping> SystemNetwork::startPing(std::string_view address) {
  return std::make_shared<PageRequestPing>(std::string(address));
}

}  // namespace engine
