// Rigidbody settings and velocity; the world turns them into its Bullet body.
#include "engine/physics/Rigidbody.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// Leaves the world first, so that it isn't left holding a destroyed component.
Rigidbody::~Rigidbody() {
  if (world_) world_->remove(*this);
}

// Snapshot of the settings only; velocities travel separately through velocityOf and
// setVelocityOf.
BodyDesc Rigidbody::desc() const {
  BodyDesc d;
  d.mass = mass_;
  d.drag = drag_;
  d.angularDrag = angularDrag_;
  d.useGravity = useGravity_;
  d.isKinematic = isKinematic_;
  d.freezeRotationX = freezeRotationX_;
  d.freezeRotationY = freezeRotationY_;
  d.freezeRotationZ = freezeRotationZ_;
  d.characterMotion = characterMotion_;
  return d;
}

// Without a world the setters only store their value, and desc() delivers it later. They store
// before calling this, so a world reading desc() during the call gets the new value.
void Rigidbody::changed() {
  if (world_) world_->changed(*this);
}

void Rigidbody::setMass(float mass) {
  mass_ = mass;
  changed();
}
void Rigidbody::setDrag(float drag) {
  drag_ = drag;
  changed();
}
void Rigidbody::setAngularDrag(float drag) {
  angularDrag_ = drag;
  changed();
}
void Rigidbody::setUseGravity(bool on) {
  useGravity_ = on;
  changed();
}
void Rigidbody::setKinematic(bool on) {
  isKinematic_ = on;
  changed();
}
// Sets all three axes before a single notification.
void Rigidbody::setFreezeRotation(bool x, bool y, bool z) {
  freezeRotationX_ = x;
  freezeRotationY_ = y;
  freezeRotationZ_ = z;
  changed();
}
void Rigidbody::setCharacterMotion(bool on) {
  characterMotion_ = on;
  changed();
}

// In a world, the world's value counts and velocity_ is not consulted; setVelocity doesn't update
// velocity_ then either. The flag picks linear (false) or angular (true).
Vec3 Rigidbody::velocity() const {
  return world_ ? world_->velocityOf(*this, false) : velocity_;
}
void Rigidbody::setVelocity(const Vec3& velocity) {
  if (world_) {
    world_->setVelocityOf(*this, velocity, false);
  } else {
    velocity_ = velocity;
  }
}
Vec3 Rigidbody::angularVelocity() const {
  return world_ ? world_->velocityOf(*this, true) : angularVelocity_;
}
void Rigidbody::setAngularVelocity(const Vec3& velocity) {
  if (world_) {
    world_->setVelocityOf(*this, velocity, true);
  } else {
    angularVelocity_ = velocity;
  }
}

void Rigidbody::onEnable() {
  // An engine without a physics world is accepted; the body then keeps working on its stored
  // values.
  if (PhysicsWorld* world = PhysicsWorld::find(engine())) world->add(*this);
}

void Rigidbody::onDisable() {
  if (world_) world_->remove(*this);
}

}  // namespace engine
