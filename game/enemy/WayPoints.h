// A walker of a list of places: turns its object toward the current place, sends the object's
// navigation agent there, and takes the next place once the object stands exactly on it. It
// walks the list once and stops after the last place.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavAgent.h"

namespace game {

// The walker turns the object itself; give the agent `updateRotation` false, or the agent's own
// turn toward its motion overrides the walker's after every frame.
class WayPoints : public engine::Component {
 public:
  static constexpr const char* kTypeName = "WayPoints";
  static void describe(engine::TypeBuilder<WayPoints>& t);

  std::vector<engine::Ref<engine::SceneObject>> wayPointList;
  int currentWayPoint = 0;  // equals the list's length once the route is done
  float speed = 4.0f;       // turn of the forward axis, radians per second

  void start() override;
  void update() override;

 private:
  void walk();

  engine::Ref<engine::SceneObject> targetWayPoint;
  engine::Ref<engine::NavAgent> agent;
};

// `current` turned toward `target` by at most `maxRadians`, keeping the length of `current`.
engine::Vec3 rotateVectorTowards(const engine::Vec3& current, const engine::Vec3& target, float maxRadians);

}  // namespace game
