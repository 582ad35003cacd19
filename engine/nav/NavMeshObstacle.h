// Marks a box of the scene as blocking for the navigation mesh (a wall, a crate): agents route
// around it with their radius to spare. Boxes lower than the agents' climb are stepped over.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavGeometry.h"

namespace engine {

class NavMeshObstacle : public Component {
 public:
  static constexpr const char* kTypeName = "NavMeshObstacle";
  static void describe(TypeBuilder<NavMeshObstacle>& t) {
    t.field("center", &NavMeshObstacle::center).field("size", &NavMeshObstacle::size);
  }

  Vec3 center{0.0f};  // in the object's own space
  Vec3 size{1.0f};    // full extents in the object's own space, scaled with it

  NavBox worldBox() const;

  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
