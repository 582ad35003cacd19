// Marks a box of the scene as blocking for the navigation mesh (a wall, a crate): agents route
// around it with their radius to spare. Boxes lower than the agents' climb are stepped over.
#pragma once

#include "engine/nav/NavMeshMarker.h"

namespace engine {

class NavMeshObstacle final : public NavMeshMarker {
 public:
  static constexpr const char* kTypeName = "NavMeshObstacle";
  static void describe(TypeBuilder<NavMeshObstacle>& t) { describeBox(t); }

  NavMeshObstacle() : NavMeshMarker(false) {}
};

}  // namespace engine
