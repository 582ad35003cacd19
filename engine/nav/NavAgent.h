// An object that walks the navigation mesh: it is given a destination and the navigation system
// moves it there along the mesh in the agents' frame step, turning it toward its motion.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class NavMeshSystem;
class SceneObject;

class NavAgent : public Component {
 public:
  static constexpr const char* kTypeName = "NavAgent";
  static void describe(TypeBuilder<NavAgent>& t);

  // Settings; a change takes effect in the next agents' step.
  float speed = 3.5f;             // top speed, units per second
  float angularSpeed = 120.0f;    // turn toward the motion, degrees per second
  float acceleration = 8.0f;      // units per second squared, for starting and braking
  float stoppingDistance = 0.0f;  // comes to rest this far short of the destination
  bool autoBraking = true;        // slows down to stop on the destination instead of arriving at speed
  float radius = 0.5f;            // for keeping clear of other agents
  float height = 2.0f;
  float baseOffset = 0.0f;     // the object stands this far above the mesh
  bool updateRotation = true;  // turn the object toward its motion
  // Brakes to a halt and holds there, keeping the destination; clearing it walks on.
  bool isStopped = false;

  // Walks to the point of the mesh nearest `target`. False (with a warning) when the agent is
  // not active and enabled, not on a mesh, or `target` is not near the mesh.
  bool setDestination(const Vec3& target);
  // The same for a scene object's position (the operation scene event lists call).
  void setDestinationOf(SceneObject* place);
  // The point last passed to setDestination, as given.
  const Vec3& destination() const { return destination_; }
  // Moves the agent to the mesh point nearest `position` at once, dropping its path.
  bool warp(const Vec3& position);
  void warpTo(SceneObject* place);
  void resetPath();
  void setStopped(bool stopped) { isStopped = stopped; }

  bool isOnNavMesh() const { return crowdIndex_ >= 0; }
  bool hasPath() const { return hasDestination_; }
  // True from setDestination until the first agents' step has planned the route.
  bool pathPending() const;
  // True once the route found ends short of the destination (it cannot be reached).
  bool pathPartial() const { return partial_; }
  // At rest on the destination, or within the stopping distance of it.
  bool hasArrived() const { return hasDestination_ && mode_ == Mode::Arrived; }
  // Along the route to the destination; infinity while the route is pending, 0 without a path.
  float remainingDistance() const;
  // World velocity of the last step, units per second.
  const Vec3& velocity() const { return velocity_; }
  // Where on the mesh the agent is going (the destination as the mesh has it).
  const Vec3& steeringGoal() const { return goal_; }

  // {"hasPath", "destination" (null without a path), "arrived", "partial"} for state dumps.
  Json dumpState(const DumpOptions& options) const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class NavMeshSystem;
  enum class Mode : std::uint8_t { Idle, Crowd, Approach, Stopped, Arrived };

  NavMeshSystem* system_ = nullptr;
  int crowdIndex_ = -1;
  Mode mode_ = Mode::Idle;
  bool hasDestination_ = false;
  bool partial_ = false;
  bool warnedOffMesh_ = false;
  Vec3 destination_{0.0f};
  Vec3 goal_{0.0f};
  std::uint64_t goalRef_ = 0;
  Vec3 approachEnd_{0.0f};
  Vec3 velocity_{0.0f};
  Vec3 written_{0.0f};  // the position the system last gave the object
  std::uint64_t writtenStamp_ = 0;
  // Settings as the crowd has them, to notice changes.
  float appliedSpeed_ = -1.0f, appliedAcceleration_ = -1.0f, appliedRadius_ = -1.0f, appliedHeight_ = -1.0f;
  bool appliedStopped_ = false;
};

}  // namespace engine
