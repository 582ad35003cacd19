// Base of the collider components: where the shape sits on its object, whether it is a trigger
// volume, and its link to the physics world while it is live.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
class TriangleMesh;
namespace physics {
struct ColliderRecord;
}

// What a collider asks the world to build, in the object's local units (the world applies the
// object's lossy scale). Two equal descriptions build the same shape.
struct ShapeDesc {
  enum class Kind : std::uint8_t { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  bool isTrigger = false;
  Vec3 center{0.0f};
  Vec3 size{1.0f};      // box: full edge lengths
  float radius = 0.5f;  // sphere, capsule
  float height = 2.0f;  // capsule: end to end, caps included
  int direction = 1;    // capsule axis: 0 X, 1 Y, 2 Z
  bool convex = false;  // mesh: use its convex hull
  const TriangleMesh* mesh = nullptr;
  bool operator==(const ShapeDesc&) const = default;
};

// A collider is live in the physics world while it is active and enabled. Without a Rigidbody on
// its object it is static: it follows its transform but nothing moves it. Changes made through the
// setters or written through reflection are seen by the next query.
class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);
  // Centre of the shape in the object's local space.
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& center);

  // The Rigidbody this collider moves with (the one on its own object, while both are live), or
  // null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // True while the world holds this collider.
  bool inWorld() const { return record_ != nullptr; }

  virtual ShapeDesc shapeDesc() const = 0;
  // Reflection wrote a field (scene loading, tools): the shape is rebuilt as after a setter.
  void fieldWritten() { shapeChanged(); }

  void onEnable() override;
  void onDisable() override;

 protected:
  // Adds the fields every collider has; concrete colliders call it from their describe().
  template <class T>
  static void describeCommon(TypeBuilder<T>& t) {
    t.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger_))
        .field("center", static_cast<Vec3 T::*>(&Collider::center_));
  }
  // Tells the world that the shape changed; concrete colliders call it from their setters.
  void shapeChanged();

  bool isTrigger_ = false;
  Vec3 center_{0.0f};

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  physics::ColliderRecord* record_ = nullptr;
  std::uint64_t serial_ = 0;  // creation order in the world, kept across disable and enable
};

}  // namespace engine
