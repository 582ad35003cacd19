// The 3D physics service: the colliders and bodies of live objects, one fixed simulation step per
// physics step, trigger contacts, and queries (sphere overlap, rays) against the layers.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Engine;
class Rigidbody;
class SceneObject;

// Whether a query reports trigger volumes. By default it does.
enum class QueryTriggers : std::uint8_t { Collide, Ignore };

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
// Objects on this layer are left out of rays cast with the default mask.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
constexpr std::uint32_t layerBit(int layer) {
  return 1u << static_cast<unsigned>(layer & 31);
}

struct RaycastHit {
  Vec3 point{0.0f};
  // Unit surface normal at the point, on the side the ray came from.
  Vec3 normal{0.0f};
  // From the ray's origin to the point.
  float distance = 0.0f;
  // Valid until the collider's object is destroyed.
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
};

// Install with engine.emplaceService<PhysicsWorld>(engine); colliders and bodies that are already
// live join at once, later ones when they are enabled.
//
// Each physics step: (1) transforms moved by code since the last step are carried into the
// world (see Rigidbody for what a move means for each kind of body), (2) one simulation step of
// exactly the fixed step, (3) dynamic bodies write their pose back to their transforms, (4) the
// trigger contacts of the new poses are compared with the last step's and delivered.
//
// Trigger contacts are counted per pair of objects: a contact starts when a trigger collider of
// one object first overlaps any collider of the other, and ends when no such overlap is left.
// Both objects get the callback (each is given the other): onTriggerEnter in the step it starts,
// onTriggerStay in every later step, onTriggerExit in the step it ends. A contact needs a
// Rigidbody (dynamic or kinematic) on at least one of the two objects and the two layers set to
// collide; colliders of one object never touch each other. Within a step all enters come first,
// then stays, then exits, each in the order of the pair's object ids (the order the objects
// joined the world). A contact also ends when a side is deactivated or its colliders are disabled:
// the exit comes in the next step and only active components receive it. When an object is
// destroyed its contacts end at once, and the other side receives the exit then.
//
// Queries run against the world as code sees it: a transform moved since the last step, or a
// collider changed through its setters, is brought up to date before the query runs. Queries
// hit trigger volumes unless told to ignore them. A ray that starts inside a box, sphere, capsule
// or convex mesh does not report that collider; non-convex meshes report front faces only.
class PhysicsWorld : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Physics; }
  // Longest move of a character body in one step that is walked rather than teleported.
  static constexpr float kCharacterTeleportDistance = 2.0f;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The installed world; asserts that there is one.
  static PhysicsWorld& of(Engine& engine);
  static PhysicsWorld* find(Engine& engine);

  Engine& engine() const { return engine_; }

  // World units per second squared; (0, -9.81, 0) by default.
  Vec3 gravity() const;
  void setGravity(const Vec3& gravity);

  // Whether colliders on these two layers meet in the simulation and in trigger contacts (all
  // pairs do by default). Queries use their own layer masks instead. Layers outside 0..31 are
  // reported and ignored.
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;

  // --- queries --------------------------------------------------------------------------------
  // Colliders on `layerMask` that meet the sphere (touching counts), in the order the colliders
  // first joined the world. A negative radius meets nothing.
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  // The same into `results` without allocating; returns how many were written. When there are
  // more than fit, the first ones in that order are kept.
  std::size_t overlapSphereNonAlloc(const Vec3& center, float radius, std::span<Collider*> results,
                                    std::uint32_t layerMask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide);

  // The closest collider on `layerMask` along the ray within `maxDistance` (infinity: no limit).
  // `direction` need not be unit length; a zero or non-finite direction hits nothing. Fills `hit`
  // when given and the ray hits.
  bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
               std::uint32_t layerMask = kDefaultRaycastLayers, RaycastHit* hit = nullptr,
               QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider along the ray, once each at its first hit, nearest first (equal distances in
  // the order the colliders joined the world).
  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                     std::uint32_t layerMask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide);
  // The same into `results` without allocating; returns how many were written, the nearest
  // ones when there are more than fit.
  std::size_t raycastAllNonAlloc(const Vec3& origin, const Vec3& direction, std::span<RaycastHit> results,
                                 float maxDistance = kInfinity,
                                 std::uint32_t layerMask = kDefaultRaycastLayers,
                                 QueryTriggers triggers = QueryTriggers::Collide);

  // --- contacts -------------------------------------------------------------------------------
  // What the simulation calls for a contact: every active and enabled component of `a` gets the
  // callback with `b`, then every one of `b` with `a`. Public so that tests of gameplay can raise
  // contacts without moving bodies.
  static void dispatchTriggerEnter(SceneObject& a, SceneObject& b);
  static void dispatchTriggerStay(SceneObject& a, SceneObject& b);
  static void dispatchTriggerExit(SceneObject& a, SceneObject& b);

  // --- state, for tools and tests -------------------------------------------------------------
  std::size_t colliderCount() const;
  std::size_t bodyCount() const;
  // Contacts that are open now (entered and not yet exited).
  std::size_t contactCount() const;
  // Simulation steps taken since the world was made (one per fixed step of scaled time).
  std::uint64_t stepCount() const { return steps_; }

  void simulate(Engine& engine, float fixedDelta) override;
  void objectDestroyed(SceneObject& object) override;

  struct Impl;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class SectorRayCaster;
  void add(Collider& collider);
  void remove(Collider& collider);
  void changed(Collider& collider);
  void add(Rigidbody& body);
  void remove(Rigidbody& body);
  void changed(Rigidbody& body);
  Vec3 velocityOf(const Rigidbody& body, bool angular) const;
  void setVelocityOf(Rigidbody& body, const Vec3& velocity, bool angular);

  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  std::uint64_t steps_ = 0;
};

}  // namespace engine
