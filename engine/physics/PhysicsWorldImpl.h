// The world's private state: Bullet's world, the records of live objects, the layer matrix and
// the scratch buffers queries reuse. Only the physics module's own sources include this.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Log;

namespace physics {
inline bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// The body's frame sits at the object's pivot, moved by the body's offset.
inline btTransform bodyPose(const ObjectRecord& r, const Vec3& position, const Quat& rotation) {
  return toBt(position + rotation * r.bodyOffset, rotation);
}
// Builds the simulation's shape and the query geometry of one collider at the object's scale
// (PhysicsWorldShapes.cpp).
void buildShape(ColliderRecord& c, const Vec3& scale, bool onBody, Log& log);
}  // namespace physics

// Decides which Bullet objects may form pairs: different objects, colliding layers, and a body on
// at least one side (a dynamic one unless a trigger is involved).
struct PairFilter : btOverlapFilterCallback {
  explicit PairFilter(const PhysicsWorld::Impl& impl) : impl_(impl) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

 private:
  const PhysicsWorld::Impl& impl_;
};

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  // --- records ---
  physics::ObjectRecord& recordFor(SceneObject& object);
  void eraseIfEmpty(physics::ObjectRecord& record);
  // Builds the Bullet objects of a record from its colliders and body, at its transform.
  void build(physics::ObjectRecord& record);
  // The steps of build: the pose and layer it is built at, the body (its mass, its shape of every
  // solid collider, the Bullet body, its starting motion) and the colliders that stand alone.
  void capturePose(physics::ObjectRecord& record);
  void buildBody(physics::ObjectRecord& record);
  float bodyMass(const physics::ObjectRecord& record, const BodyDesc& desc);
  btCollisionShape* assembleBodyShape(physics::ObjectRecord& record, int& solids);
  void createBody(physics::ObjectRecord& record, btCollisionShape* shape, float mass, int solids);
  void startMotion(physics::ObjectRecord& record, btCollisionShape* shape);
  void addStandalone(physics::ObjectRecord& record, physics::ColliderRecord& collider,
                     const btTransform& pose);
  // Takes them out of the world (a body's velocity is kept on its component).
  void teardown(physics::ObjectRecord& record);
  // Brings the Bullet objects and query poses to a transform moved by code.
  void follow(physics::ObjectRecord& record);
  void updatePoses(physics::ObjectRecord& record);
  // Rebuilds whatever changed and follows every moved transform.
  void sync();
  // Once per step: notices changed object layers and a changed layer matrix.
  void pollChanges();

  // --- the step ---
  void startCharacterMoves(float dt);
  // Fraction of the move from `from` to `to` a character body makes before it meets something.
  float sweep(const physics::ObjectRecord& record, const Vec3& from, const Vec3& to);
  void writeBack(float dt);
  void collectContacts();

  // --- queries ---
  // Gathers the Bullet objects whose bounds meet the box or the ray, into `candidates`.
  void gatherBox(const Vec3& lo, const Vec3& hi);
  void gatherRay(const Vec3& from, const Vec3& to);
  // Clips a ray to the bounds of everything in the world; false when it misses them all.
  bool clipToWorld(const Vec3& origin, const Vec3& dir, float& maxDistance) const;
  template <class Fn>
  void forEachCandidateCollider(std::uint32_t layerMask, QueryTriggers triggers, Fn&& fn);
  void collectRayHits(const Vec3& origin, const Vec3& dir, float maxDistance, std::uint32_t layerMask,
                      QueryTriggers triggers);
  bool collidesByLayers(int a, int b) const { return (layerMasks[a & 31] >> (b & 31)) & 1u; }

  PhysicsWorld& self;
  Engine& engine;
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  std::array<std::uint32_t, 32> layerMasks;
  bool layersChanged = false;

  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  PairFilter filter;

  std::vector<std::unique_ptr<physics::ObjectRecord>> objects;  // in id order
  std::unordered_map<const SceneObject*, physics::ObjectRecord*> byObject;
  std::uint64_t nextObjectId = 1;
  std::uint64_t nextSerial = 1;
  // Bumped whenever a collider is built or taken down and whenever a static one is moved: what
  // query caches (SectorRayCaster) are keyed by.
  std::uint64_t queryGeneration = 0;
  std::size_t colliderCount = 0;
  std::size_t bodyCount = 0;
  physics::ContactTracker contacts;

  // Query scratch, kept between queries so that steady-state queries do not allocate.
  btAlignedObjectArray<const btDbvtNode*> stack;
  std::vector<btCollisionObject*> candidates;
  struct Found {
    std::uint64_t serial;
    float distance;
    Collider* collider;
    Vec3 point, normal;
  };
  std::vector<Found> found;
};

}  // namespace engine
