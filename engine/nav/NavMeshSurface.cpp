// Walkable boxes; enabling or disabling one makes the navigation mesh stale.
#include "engine/nav/NavMeshSurface.h"

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshSystem.h"

namespace engine {

NavBox NavMeshSurface::worldBox() const {
  const Transform& t = object().transform();
  NavBox box;
  box.center = t.transformPoint(center);
  box.halfExtents = glm::abs(size * t.lossyScale()) * 0.5f;
  box.rotation = t.rotation();
  box.walkable = true;
  return box;
}

void NavMeshSurface::onEnable() {
  if (auto* nav = engine().findService<NavMeshSystem>()) nav->markDirty();
}

void NavMeshSurface::onDisable() {
  if (auto* nav = engine().findService<NavMeshSystem>()) nav->markDirty();
}

}  // namespace engine
