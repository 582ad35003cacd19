// A physics body: gives the colliders on its object mass, velocity and gravity, or makes them
// kinematic (moved by code only, pushing dynamic bodies out of the way).
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class PhysicsWorld;
namespace physics {
struct ObjectRecord;
}

// The body's settings, as the world builds it. Two equal settings build the same body.
struct BodyDesc {
  float mass = 1.0f;
  float drag = 0.0f;          // linear, per second
  float angularDrag = 0.05f;  // per second
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotationX = false;
  bool freezeRotationY = false;
  bool freezeRotationZ = false;
  bool characterMotion = false;
  bool operator==(const BodyDesc&) const = default;
};

// The non-trigger colliders on the same object make up the body's shape; trigger colliders on it
// ride along without mass. Colliders on child objects are separate colliders of their own (static
// ones, following their transforms).
//
// Moves made by code: a kinematic body follows its transform and pushes dynamic bodies with the
// speed of the move (so a long jump pushes hard for that one step). A dynamic body whose transform
// is set by code is teleported there, keeping its velocity, unless `characterMotion` is on.
//
// Character motion is for a walker that code moves by writing its transform every physics step
// (with its rotation frozen). At the next step the world puts the body back where the last step
// left it and sweeps its shape along the move: the part before the first solid thing in the way
// is made at once, and the rest becomes velocity for that one step, so the solver stops it at the
// wall (or pushes what is there) and lets it slide along, while gravity and the floor keep it on
// the ground. After the step the move is taken back out of the velocity: the horizontal velocity
// returns to what it was, and the vertical one keeps gravity and floor contact but not the move's
// own up or down part, so the walker never drifts or springs back once code stops moving it. A
// move longer than PhysicsWorld::kCharacterTeleportDistance in one step is a teleport. Character
// bodies have no friction. Queries between steps see the body where code put it.
class Rigidbody : public Component {
 public:
  static constexpr const char* kTypeName = "Rigidbody";
  static void describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass_)
        .field("drag", &Rigidbody::drag_)
        .field("angularDrag", &Rigidbody::angularDrag_)
        .field("useGravity", &Rigidbody::useGravity_)
        .field("isKinematic", &Rigidbody::isKinematic_)
        .field("freezeRotationX", &Rigidbody::freezeRotationX_)
        .field("freezeRotationY", &Rigidbody::freezeRotationY_)
        .field("freezeRotationZ", &Rigidbody::freezeRotationZ_)
        .field("characterMotion", &Rigidbody::characterMotion_);
  }

  ~Rigidbody() override;

  // Kilograms; values that are not positive are reported and replaced by a tiny mass.
  float mass() const { return mass_; }
  void setMass(float mass);
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  bool isKinematic() const { return isKinematic_; }
  // Becoming kinematic stops the body; becoming dynamic again starts it at rest.
  void setKinematic(bool on);
  // Rotation about the world axes that the simulation may not change.
  bool freezeRotationX() const { return freezeRotationX_; }
  bool freezeRotationY() const { return freezeRotationY_; }
  bool freezeRotationZ() const { return freezeRotationZ_; }
  void setFreezeRotation(bool x, bool y, bool z);
  bool characterMotion() const { return characterMotion_; }
  void setCharacterMotion(bool on);

  // World units per second. Kept while the body is out of the world and given back when it
  // returns; a kinematic body reports the speed of its last move and ignores writes.
  Vec3 velocity() const;
  void setVelocity(const Vec3& velocity);
  // Radians per second about the world axes.
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& velocity);

  // True while the world simulates this body.
  bool inWorld() const { return record_ != nullptr; }
  BodyDesc desc() const;
  // Reflection wrote a field (scene loading, tools): the body is rebuilt as after a setter.
  void fieldWritten() { changed(); }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  void changed();

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool freezeRotationX_ = false;
  bool freezeRotationY_ = false;
  bool freezeRotationZ_ = false;
  bool characterMotion_ = false;

  // State kept while the body is out of the world.
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  PhysicsWorld* world_ = nullptr;
  physics::ObjectRecord* record_ = nullptr;
};

}  // namespace engine
