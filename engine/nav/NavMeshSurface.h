// Marks a box of the scene as walkable ground for the navigation mesh: its upward faces, where
// flat enough, become the mesh. Read when the mesh is built; moving it later changes nothing.
#pragma once

#include "engine/nav/NavMeshMarker.h"

namespace engine {

class NavMeshSurface final : public NavMeshMarker {
 public:
  static constexpr const char* kTypeName = "NavMeshSurface";
  static void describe(TypeBuilder<NavMeshSurface>& t) { describeBox(t); }

  NavMeshSurface() : NavMeshMarker(true) {}
};

}  // namespace engine
