// Turns static geometry into navigation mesh data: Recast voxelises it, finds where an agent of
// the given size can stand, and Detour packs the polygons into one tile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavGeometry.h"

namespace engine {

// The agent the mesh is built for and the voxel grid, in world units and degrees. Smaller cells
// follow walls more closely and cost more to build.
struct NavMeshBuildSettings {
  float cellSize = 0.15f;       // horizontal voxel size
  float cellHeight = 0.1f;      // vertical voxel size
  float agentRadius = 0.5f;     // the mesh keeps this far from walls and edges
  float agentHeight = 2.0f;     // space needed above a walkable surface
  float agentMaxClimb = 0.4f;   // steps up to this height are walked over
  float agentMaxSlope = 45.0f;  // steeper surfaces are not walkable
  float regionMinSize = 8.0f;   // islands smaller than this many cells across are dropped
  float regionMergeSize = 20.0f;
  float edgeMaxLength = 12.0f;        // longest polygon edge along a wall
  float edgeMaxError = 1.3f;          // in cells
  float detailSampleDistance = 6.0f;  // in cells
  float detailSampleMaxError = 1.0f;  // in cell heights

  std::uint64_t hash() const;
};

// A geometry or settings problem that leaves no usable mesh; the message says what.
class NavMeshBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A built mesh: the Detour tile, and the walkable surfaces it came from so that agents can stand
// exactly on them (the voxel grid alone would leave them up to a cell height off).
class NavMeshData {
 public:
  std::vector<unsigned char> tile;
  int polygonCount = 0;
  Vec3 boundsMin{0.0f}, boundsMax{0.0f};
  double buildMilliseconds = 0.0;

  // Height of the walkable surface under (x, z) closest to `nearY`, if one lies within
  // `tolerance` of it.
  std::optional<float> groundHeight(float x, float z, float nearY, float tolerance) const;

  struct GroundTriangle {
    Vec3 a, b, c;
    Vec2 min, max;  // footprint on the ground plane (x, z)
  };
  std::vector<GroundTriangle> ground;
};

class NavMeshBuilder {
 public:
  // Throws NavMeshBuildError when the geometry is empty, has nothing walkable, or is too large
  // for one tile.
  static std::shared_ptr<const NavMeshData> build(const NavGeometry& geometry,
                                                  const NavMeshBuildSettings& settings);
};

}  // namespace engine
