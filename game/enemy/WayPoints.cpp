// The list walker. Arrival is the engine's vector equality, so only an agent that comes to rest
// exactly on the place moves the walk on.
#include "game/enemy/WayPoints.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace game {

engine::Vec3 rotateVectorTowards(const engine::Vec3& current, const engine::Vec3& target, float maxRadians) {
  const float currentLength = glm::length(current);
  const float targetLength = glm::length(target);
  constexpr float kTiny = 1e-6f;
  if (currentLength < kTiny || targetLength < kTiny) return current;
  const engine::Vec3 from = current / currentLength;
  const engine::Vec3 to = target / targetLength;
  const float angle = std::acos(std::clamp(glm::dot(from, to), -1.0f, 1.0f));
  if (angle <= maxRadians) return to * currentLength;
  if (maxRadians <= 0.0f) return current;
  engine::Vec3 axis = glm::cross(from, to);
  if (glm::dot(axis, axis) < kTiny * kTiny) {
    // Opposite directions: turn about world up where it is at right angles to them, so a walker
    // sent straight back turns round instead of tipping over.
    const engine::Vec3 up = std::abs(from.y) < 0.9f ? engine::Vec3(0, 1, 0) : engine::Vec3(1, 0, 0);
    axis = up - from * glm::dot(from, up);
  }
  return (glm::angleAxis(maxRadians, glm::normalize(axis)) * from) * currentLength;
}

void WayPoints::describe(engine::TypeBuilder<WayPoints>& t) {
  t.field("wayPointList", &WayPoints::wayPointList)
      .field("currentWayPoint", &WayPoints::currentWayPoint)
      .field("targetWayPoint", &WayPoints::targetWayPoint)
      .field("speed", &WayPoints::speed)
      .field("agent", &WayPoints::agent);
}

void WayPoints::start() {
  agent = object().getComponent<engine::NavAgent>();
}

void WayPoints::update() {
  if (currentWayPoint < 0 || static_cast<std::size_t>(currentWayPoint) >= wayPointList.size()) return;
  if (!targetWayPoint) targetWayPoint = wayPointList[static_cast<std::size_t>(currentWayPoint)];
  walk();
}

void WayPoints::walk() {
  const engine::SceneObject* target = targetWayPoint.get();
  if (!target) return;
  engine::Transform& transform = object().transform();
  const engine::Vec3 goal = target->transform().position();
  const engine::Vec3 facing = rotateVectorTowards(transform.forward(), goal - transform.position(),
                                                  speed * engine().time().deltaTime());
  transform.setRotation(engine::lookRotation(facing));

  // Asking again for the same place would only have the route planned anew.
  if (engine::NavAgent* navigator = agent.get(); navigator && navigator->isActiveAndEnabled())
    if (!navigator->hasPath() || navigator->destination() != goal) navigator->setDestination(goal);

  if (engine::nearlyEqual(transform.position(), goal)) {
    ++currentWayPoint;
    if (static_cast<std::size_t>(currentWayPoint) < wayPointList.size())
      targetWayPoint = wayPointList[static_cast<std::size_t>(currentWayPoint)];
  }
}

}  // namespace game
