// The navigation service: builds the mesh from the scene's static walkable geometry, keeps the
// agents on a Detour crowd and moves their objects in the agents' frame step (step 6).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Math.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshBuilder.h"

namespace engine {

class Engine;
class NavAgent;
class NavMeshMarker;

struct NavMeshSystemSettings {
  NavMeshBuildSettings build;
  // How far from the mesh a destination or an agent's position may lie and still be placed.
  Vec3 queryHalfExtents{2.0f, 4.0f, 2.0f};
  int maxAgents = 128;
  float maxAgentRadius = 2.0f;
  // Built meshes kept for reuse.
  std::size_t cacheSize = 8;
};

// What the last build did.
struct NavMeshBuildReport {
  bool ok = false;
  bool fromCache = false;
  std::uint64_t key = 0;
  int polygons = 0;
  double milliseconds = 0.0;
  std::string error;
};

// Geometry comes from the base geometry, from NavMeshSurface (walkable boxes) and
// NavMeshObstacle (blocking boxes) components that are active and enabled, and from geometry
// sources a module registers (a physics integration can feed its static colliders that way).
// Enabling or disabling a marker makes the mesh stale; while there are agents it is rebuilt at the
// end of the frame (after a scene switch), never in the middle of one: until then agents keep the
// mesh they are on. Only when there is no mesh at all does a route request or the agents' step
// build one at once. A
// geometry built before comes from the in-memory cache, keyed by a hash of
// geometry and settings, so reloading a level costs nothing.
class NavMeshSystem : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Navigation; }
  using GeometrySource = std::function<void(Engine&, NavGeometry&)>;

  NavMeshSystem();
  explicit NavMeshSystem(NavMeshSystemSettings settings);
  ~NavMeshSystem() override;
  NavMeshSystem(const NavMeshSystem&) = delete;
  NavMeshSystem& operator=(const NavMeshSystem&) = delete;

  const NavMeshSystemSettings& settings() const { return settings_; }

  // Collects the geometry and builds the mesh now (or takes it from the cache). On failure the
  // error is logged and the agents stay off the mesh.
  const NavMeshBuildReport& build(Engine& engine);
  // Geometry given in code, used by every build besides the scene's markers and the sources.
  void setBaseGeometry(NavGeometry geometry) {
    base_ = std::move(geometry);
    dirty_ = true;
  }
  // The scene's geometry changed in a way the markers cannot tell (e.g. colliders fed by a source).
  void markDirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  // Builds if the scene's geometry changed since the last build (between frames, or in tools).
  void ensureBuilt(Engine& engine);
  // Inside a frame: builds only when there is no mesh yet; a stale one waits for the frame's end.
  void ensureMesh(Engine& engine);
  void addGeometrySource(GeometrySource source) { sources_.push_back(std::move(source)); }
  // Everything build(engine) uses: the base geometry, the markers and the sources.
  void collectGeometry(Engine& engine, NavGeometry& out) const;

  bool hasMesh() const;
  const NavMeshBuildReport& lastBuild() const { return report_; }
  std::size_t cachedMeshes() const { return cache_.size(); }

  // The mesh point nearest `position` within the query extents.
  std::optional<Vec3> samplePosition(const Vec3& position) const;
  // Corner points of the shortest route, start and end included. False when either end is off
  // the mesh; a route that cannot reach `to` ends at the nearest reachable point.
  bool findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;

  std::size_t agentCount() const { return agents_.size(); }

  void moveAgents(Engine& engine, float deltaTime) override;
  void endFrame(Engine& engine) override;

 private:
  friend class NavAgent;
  friend class NavMeshMarker;
  struct Detour;

  void addMarker(NavMeshMarker& marker);
  void removeMarker(NavMeshMarker& marker);

  void addAgent(NavAgent& agent);
  void removeAgent(NavAgent& agent);
  void activate(Engine& engine, std::shared_ptr<const NavMeshData> data);
  bool place(NavAgent& agent, const Vec3& position);
  void unplace(NavAgent& agent);
  bool requestGoal(NavAgent& agent, const Vec3& target);
  bool clearLine(const NavAgent& agent, const Vec3& to) const;
  void syncSettings(NavAgent& agent);
  void approach(NavAgent& agent, float dt);
  void afterCrowd(NavAgent& agent, float dt);
  void writeBack(NavAgent& agent, float dt);
  void resetPath(NavAgent& agent);
  float remainingDistance(const NavAgent& agent) const;
  bool pathPending(const NavAgent& agent) const;
  Vec3 navPosition(const NavAgent& agent) const;

  NavMeshSystemSettings settings_;
  std::unique_ptr<Detour> detour_;
  std::shared_ptr<const NavMeshData> data_;
  std::map<std::uint64_t, std::shared_ptr<const NavMeshData>> cache_;
  std::vector<std::uint64_t> cacheOrder_;
  std::vector<GeometrySource> sources_;
  std::vector<NavAgent*> agents_;        // the enabled agents; each removes itself when disabled
  std::vector<NavMeshMarker*> markers_;  // the enabled markers, in the order they were enabled
  NavMeshBuildReport report_;
  NavGeometry base_;
  NavGeometry scratch_;
  bool dirty_ = true;
};

}  // namespace engine
