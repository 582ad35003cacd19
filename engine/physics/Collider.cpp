// Colliders join the world of their engine while they are active and enabled.
#include "engine/physics/Collider.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

Collider::~Collider() {
  // The world's record points back at its collider, so one destroyed while live has to leave the
  // world first.
  if (world_) world_->remove(*this);
}

void Collider::setTrigger(bool on) {
  isTrigger_ = on;
  shapeChanged();
}

void Collider::setCenter(const Vec3& center) {
  center_ = center;
  shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  // record_ is set only while the world holds the collider, so a disabled one reports no body even
  // if its object has a Rigidbody.
  return record_ ? record_->owner->rigidbody : nullptr;
}

void Collider::shapeChanged() {
  if (world_) world_->changed(*this);
}

void Collider::onEnable() {
  if (PhysicsWorld* world = PhysicsWorld::find(engine())) world->add(*this);
}

void Collider::onDisable() {
  if (world_) world_->remove(*this);
}

}  // namespace engine
