// A box of the scene that the navigation mesh is built from: walkable ground (NavMeshSurface) or
// a blocking box (NavMeshObstacle). Markers enter the navigation system's list while active and
// enabled, so a build reads that list instead of looking through every component of the scene.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavGeometry.h"

namespace engine {

class NavMeshSystem;

class NavMeshMarker : public Component {
 public:
  Vec3 center{0.0f};  // in the object's own space
  Vec3 size{1.0f};    // full extents in the object's own space, scaled with it

  bool walkable() const { return walkable_; }
  // The box in world space, from the object's current pose.
  NavBox worldBox() const;

  // Entering or leaving the list makes the mesh stale; it is rebuilt between frames.
  void onEnable() override;
  void onDisable() override;

 protected:
  explicit NavMeshMarker(bool walkable) : walkable_(walkable) {}

  template <class T>
  static void describeBox(TypeBuilder<T>& t) {
    t.field("center", static_cast<Vec3 T::*>(&NavMeshMarker::center))
        .field("size", static_cast<Vec3 T::*>(&NavMeshMarker::size));
  }

 private:
  bool walkable_;
  NavMeshSystem* system_ = nullptr;  // the one it entered, while enabled
};

}  // namespace engine
