// Blocking boxes; enabling or disabling one makes the navigation mesh stale.
#include "engine/nav/NavMeshObstacle.h"

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshSystem.h"

namespace engine {

NavBox NavMeshObstacle::worldBox() const {
  const Transform& t = object().transform();
  NavBox box;
  box.center = t.transformPoint(center);
  box.halfExtents = glm::abs(size * t.lossyScale()) * 0.5f;
  box.rotation = t.rotation();
  box.walkable = false;
  return box;
}

void NavMeshObstacle::onEnable() {
  if (auto* nav = engine().findService<NavMeshSystem>()) nav->markDirty();
}

void NavMeshObstacle::onDisable() {
  if (auto* nav = engine().findService<NavMeshSystem>()) nav->markDirty();
}

}  // namespace engine
