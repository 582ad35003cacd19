// What the world keeps per live object and per live collider, beside the Bullet objects that
// simulate them. Only the physics module's own sources include this.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/QueryShape.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace engine::physics {

struct ObjectRecord;

// User index on Bullet objects: what the user pointer points at.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct ColliderRecord {
  Collider* collider = nullptr;
  ObjectRecord* owner = nullptr;
  std::uint64_t serial = 0;
  ShapeDesc desc;  // what the shapes were built from
  // The simulation's shape, and the scaled triangles a mesh shape reads.
  std::unique_ptr<btCollisionShape> shape;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  QueryShape query;
  Vec3 localCenter{0.0f};  // scaled centre in the object's frame
  // Static colliders and triggers have a collision object of their own; the solid colliders of
  // a body are children of its compound shape instead.
  std::unique_ptr<btCollisionObject> standalone;
  bool inBody = false;
  // World pose for queries.
  Vec3 worldCenter{0.0f};
  glm::mat3 worldRotation{1.0f};
};

struct ObjectRecord {
  SceneObject* object = nullptr;
  Transform* transform = nullptr;
  std::uint64_t id = 0;  // order of joining the world; orders contacts
  std::vector<std::unique_ptr<ColliderRecord>> colliders;
  Rigidbody* rigidbody = nullptr;

  // The pose and settings the Bullet objects were last given.
  bool built = false;
  std::uint64_t stamp = 0;
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f};
  int layer = 0;
  BodyDesc bodyDesc;

  // A body of one convex collider uses that shape, its frame moved to the collider's centre (so
  // that Bullet's sweeps for fast bodies work); otherwise a compound of the solid colliders.
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  Vec3 bodyOffset{0.0f};
  bool dynamic = false;
  bool character = false;
  bool allFrozen = false;
  // Character motion: where the last step left the body, and this step's move as velocity.
  Vec3 resolved{0.0f};
  Vec3 injected{0.0f};
  Vec3 ownVelocity{0.0f};
  bool hasInjection = false;
};

inline btVector3 toBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
inline Vec3 toVec3(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat toQuat(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform toBt(const Vec3& p, const Quat& q) {
  return btTransform(toBt(q), toBt(p));
}

}  // namespace engine::physics
