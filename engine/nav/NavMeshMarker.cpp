// Markers keep the navigation system's list of boxes current.
#include "engine/nav/NavMeshMarker.h"

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshSystem.h"

namespace engine {

NavBox NavMeshMarker::worldBox() const {
  const Transform& t = object().transform();
  NavBox box;
  box.center = t.transformPoint(center);
  // The absolute value keeps a mirrored scale from giving negative extents: size (2, 1, 4) at
  // scale (-1, 1, 3) yields half extents (1, 0.5, 6).
  box.halfExtents = glm::abs(size * t.lossyScale()) * 0.5f;
  box.rotation = t.rotation();
  box.walkable = walkable_;
  return box;
}

void NavMeshMarker::onEnable() {
  system_ = engine().findService<NavMeshSystem>();
  if (system_) system_->addMarker(*this);
}

void NavMeshMarker::onDisable() {
  // Uses the system remembered on enabling, so the marker leaves the same list it entered.
  if (system_) system_->removeMarker(*this);
  system_ = nullptr;
}

}  // namespace engine
