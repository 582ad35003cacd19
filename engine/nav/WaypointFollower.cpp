// The follower's per-frame step. Arrival is the agent's: at rest on the place (or within its
// stopping distance), with the agent still going where the follower sent it.
#include "engine/nav/WaypointFollower.h"

#include "engine/core/Engine.h"
#include "engine/nav/NavAgent.h"

namespace engine {

// Drives an agent along a route from update(), which sends it to the current place, waits for its
// arrival, optionally waits there, and lets advance() choose the next entry. needsTarget_ links
// the steps: enabling, advancing or correcting the index sets it, and sending a destination clears
// it. target_ holds the position last sent, so a comparison shows when the place has moved or the
// agent has been given another destination. The codec turns the route mode into its scene text and
// back.
void FieldCodec<WaypointMode>::read(const Json& v, WaypointMode& out, LoadContext&) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s == "loop") {
      out = WaypointMode::Loop;
      return;
    }
    if (s == "pingPong") {
      out = WaypointMode::PingPong;
      return;
    }
    if (s == "once") {
      out = WaypointMode::Once;
      return;
    }
  }
  detail::wrongType(v, "\"loop\", \"pingPong\" or \"once\"");
}

Json FieldCodec<WaypointMode>::write(WaypointMode v) {
  switch (v) {
    case WaypointMode::Loop: return "loop";
    case WaypointMode::PingPong: return "pingPong";
    case WaypointMode::Once: return "once";
  }
  return "loop";
}

void WaypointFollower::describe(TypeBuilder<WaypointFollower>& t) {
  t.field("route", &WaypointFollower::route)
      .field("mode", &WaypointFollower::mode)
      .field("waitTime", &WaypointFollower::waitTime)
      .field("currentIndex", &WaypointFollower::currentIndex)
      .field("onWaypointReached", &WaypointFollower::onWaypointReached)
      .field("onRouteCompleted", &WaypointFollower::onRouteCompleted)
      .field("finished", &WaypointFollower::finished);
}

namespace {
// Bits of warned_, so the values must stay distinct powers of two. Each kind of warning is logged
// once per follower, although update() meets the cause every frame.
enum Warning : std::uint32_t { kNoAgent = 1, kBadIndex = 2, kEmptyPlace = 4 };
}  // namespace

void WaypointFollower::warnOnce(std::uint32_t bit, const std::string& text) {
  if (warned_ & bit) return;
  warned_ |= bit;
  engine().log().warning("WaypointFollower on '" + object().path() + "': " + text);
}

NavAgent* WaypointFollower::agent() {
  if (!agent_) agent_ = object().getComponent<NavAgent>();
  if (!agent_) warnOnce(kNoAgent, "there is no NavAgent on its object");
  return agent_.get();
}

void WaypointFollower::onEnable() {
  needsTarget_ = true;
}

// Needs a non-empty route, which update() checks first. A single place ends the route in every
// mode, but only Once reports completion.
void WaypointFollower::advance() {
  const int n = static_cast<int>(route.size());
  needsTarget_ = true;
  if (n == 1) {
    finished = true;
    if (mode == WaypointMode::Once) onRouteCompleted.invoke();
    return;
  }
  switch (mode) {
    case WaypointMode::Loop: currentIndex = (currentIndex + 1) % n; break;
    case WaypointMode::PingPong:
      // Turns round at either end. With 3 places at index 2 and direction 1, the step to 3 is out
      // of range, so the direction becomes -1 and the index 1. At least two places exist here, so
      // the reversed step stays inside.
      if (currentIndex + direction_ < 0 || currentIndex + direction_ >= n) direction_ = -direction_;
      currentIndex += direction_;
      break;
    case WaypointMode::Once:
      if (currentIndex + 1 >= n) {
        finished = true;
        onRouteCompleted.invoke();
      } else {
        ++currentIndex;
      }
      break;
  }
}

void WaypointFollower::update() {
  NavAgent* a = agent();
  if (!a || !a->isActiveAndEnabled() || route.empty() || finished) return;
  const int n = static_cast<int>(route.size());
  if (currentIndex < 0 || currentIndex >= n) {
    warnOnce(kBadIndex, "currentIndex " + std::to_string(currentIndex) + " is outside the route of " +
                            std::to_string(n) + " places; starting at 0");
    currentIndex = 0;
    needsTarget_ = true;
  }
  // The agent gets no new destination during the wait, even if its place moves.
  if (waiting_) {
    waitLeft_ -= engine().time().deltaTime();
    if (waitLeft_ > 0.0f) return;
    waiting_ = false;
    advance();
    if (finished) return;
  }
  // Empty entries are passed over, at most once round the route per frame.
  for (int tries = 0; tries < n && !route[static_cast<std::size_t>(currentIndex)]; ++tries) {
    warnOnce(kEmptyPlace, "route entry " + std::to_string(currentIndex) + " is empty; it is skipped");
    advance();
    if (finished) return;
  }
  SceneObject* place = route[static_cast<std::size_t>(currentIndex)].get();
  if (!place) return;
  const Vec3 p = place->transform().position();
  // A new place, a place that moved, someone else's destination or a route the agent dropped:
  // send the agent (again). A place the agent refused is not asked for again until it moves.
  if (needsTarget_ || !nearlyEqual(p, target_) || !nearlyEqual(a->destination(), target_) ||
      (!a->hasPath() && !refused_)) {
    target_ = p;
    needsTarget_ = false;
    // Refused means the call failed and the agent has no path either; a failed call that leaves a
    // path still counts as under way.
    refused_ = !a->setDestination(p) && !a->hasPath();
    return;
  }
  if (!a->hasArrived()) return;
  onWaypointReached.invoke();
  if (waitTime > 0.0f) {
    waiting_ = true;
    waitLeft_ = waitTime;
    return;
  }
  advance();
  if (finished) return;
  // Sends the agent on in the same frame. An empty entry leaves needsTarget_ set for the next
  // update() to skip it.
  if (SceneObject* next = route[static_cast<std::size_t>(currentIndex)].get()) {
    target_ = next->transform().position();
    needsTarget_ = false;
    refused_ = !a->setDestination(target_) && !a->hasPath();
  }
}

}  // namespace engine
