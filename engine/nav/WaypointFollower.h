// Walks a route of places (scene objects) with the navigation agent on the same object, while
// enabled: on to the next place on arrival, around in a loop, back and forth, or once through.
// Disabled, it stops steering the agent (whoever else steers it then rules); enabled again, it
// heads for the place it was walking to.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class NavAgent;
class SceneObject;

enum class WaypointMode : std::uint8_t { Loop, PingPong, Once };

// "loop", "pingPong" or "once".
template <>
struct FieldCodec<WaypointMode> {
  static const char* typeName() { return "waypoint mode"; }
  static void read(const Json& v, WaypointMode& out, LoadContext& ctx);
  static Json write(WaypointMode v);
};

class WaypointFollower : public Component {
 public:
  static constexpr const char* kTypeName = "WaypointFollower";
  static void describe(TypeBuilder<WaypointFollower>& t);

  std::vector<Ref<SceneObject>> route;
  // Loop: after the last place the first. PingPong: back the way it came. Once: it stays at the
  // last place.
  WaypointMode mode = WaypointMode::Loop;
  float waitTime = 0.0f;  // seconds of scaled time to stand at each place
  // The place walked to (a scene may start elsewhere than 0).
  int currentIndex = 0;
  // Runs on arrival at each place, before the wait.
  EventList onWaypointReached;
  // Runs once when a Once route reaches its last place.
  EventList onRouteCompleted;
  // Written by the follower: the route is done (Once), or it has a single place and stands on it.
  bool finished = false;

  void onEnable() override;
  void update() override;

 private:
  NavAgent* agent();
  void advance();
  void warnOnce(std::uint32_t bit, const std::string& text);

  Ref<NavAgent> agent_;
  Vec3 target_{0.0f};
  float waitLeft_ = 0.0f;
  int direction_ = 1;
  bool waiting_ = false;
  bool needsTarget_ = true;
  bool refused_ = false;
  std::uint32_t warned_ = 0;
};

}  // namespace engine
