// Marks a box of the scene as walkable ground for the navigation mesh: its upward faces, where
// flat enough, become the mesh. Read when the mesh is built; moving it later changes nothing.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavGeometry.h"

namespace engine {

class NavMeshSurface : public Component {
 public:
  static constexpr const char* kTypeName = "NavMeshSurface";
  static void describe(TypeBuilder<NavMeshSurface>& t) {
    t.field("center", &NavMeshSurface::center).field("size", &NavMeshSurface::size);
  }

  Vec3 center{0.0f};  // in the object's own space
  Vec3 size{1.0f};    // full extents in the object's own space, scaled with it

  // The box in world space, from the object's current pose.
  NavBox worldBox() const;

  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
