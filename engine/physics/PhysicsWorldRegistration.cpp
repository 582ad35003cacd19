// Registration and records: colliders and bodies joining and leaving the world, and each
// object's Bullet objects built, followed and torn down as its transform, shapes or layer change.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using physics::bodyPose;
using physics::ColliderRecord;
using physics::finite;
using physics::ObjectRecord;
using physics::toBt;
using physics::toVec3;

namespace {
// Mass given to bodies whose mass is not positive.
constexpr float kTinyMass = 1e-4f;

// Bullet keeps (1 - damping)^dt of the speed per step; a drag of k keeps 1 / (1 + k dt).
float dampingFor(float drag) {
  // Zero, negative and NaN drag all fail this test and mean no damping.
  if (!(drag > 0.0f)) return 0.0f;
  const float dt = Time::kFixedDeltaTime;
  const float kept = 1.0f / (1.0f + std::min(drag, 1e6f) * dt);
  // Solves (1 - d)^dt = kept for d, which gives d = 1 - kept^(1/dt). With a step of 0.02 s, a drag
  // of 5 would keep 1 / 1.1 = 0.909 of the speed per step; 0.909^50 is about 0.0085, so d is about
  // 0.9915.
  return std::clamp(1.0f - std::pow(kept, 1.0f / dt), 0.0f, 1.0f);
}
}  // namespace

// A new record starts unbuilt, so the next sync makes its Bullet objects. Ids only grow and
// records are appended, which keeps `objects` in id order.
ObjectRecord& PhysicsWorld::Impl::recordFor(SceneObject& object) {
  if (auto it = byObject.find(&object); it != byObject.end()) return *it->second;
  auto record = std::make_unique<ObjectRecord>();
  record->object = &object;
  record->transform = &object.transform();
  record->id = nextObjectId++;
  // The record lives on the heap, so this reference and the raw pointers to it stay valid when
  // `objects` grows or shifts.
  ObjectRecord& r = *record;
  objects.push_back(std::move(record));
  byObject.emplace(&object, &r);
  return r;
}

// May free the record: callers must not touch `r` afterwards.
void PhysicsWorld::Impl::eraseIfEmpty(ObjectRecord& r) {
  if (!r.colliders.empty() || r.rigidbody) return;
  teardown(r);
  // The map entry goes first, because its key is read from the record that the next line frees.
  byObject.erase(r.object);
  std::erase_if(objects, [&](const auto& p) { return p.get() == &r; });
}

// Nothing is built here. Teardown marks the object unbuilt, and the next sync builds all its
// colliders together, so adding several in a row costs one build.
void PhysicsWorld::add(Collider& collider) {
  if (collider.record_) return;
  ObjectRecord& r = impl_->recordFor(collider.object());
  impl_->teardown(r);
  // The serial stays on the component when it leaves the world, so a collider that is disabled and
  // enabled again keeps its place in query order.
  if (collider.serial_ == 0) collider.serial_ = impl_->nextSerial++;
  auto record = std::make_unique<ColliderRecord>();
  record->collider = &collider;
  record->owner = &r;
  record->serial = collider.serial_;
  collider.record_ = record.get();
  collider.world_ = this;
  r.colliders.push_back(std::move(record));
  ++impl_->colliderCount;
}

// Teardown has to come before the record is erased: the Bullet objects in the world point at its
// shape and at the record itself.
void PhysicsWorld::remove(Collider& collider) {
  ColliderRecord* record = collider.record_;
  if (!record) return;
  ObjectRecord& r = *record->owner;
  impl_->teardown(r);
  collider.record_ = nullptr;
  collider.world_ = nullptr;
  std::erase_if(r.colliders, [&](const auto& p) { return p.get() == record; });
  --impl_->colliderCount;
  impl_->eraseIfEmpty(r);
}

// The rebuild waits for the next sync. Further changes before then find the record unbuilt and
// only bump the query generation.
void PhysicsWorld::changed(Collider& collider) {
  if (collider.record_) impl_->teardown(*collider.record_->owner);
}

void PhysicsWorld::add(Rigidbody& body) {
  if (body.record_) return;
  ObjectRecord& r = impl_->recordFor(body.object());
  if (r.rigidbody) {
    // The ignored component keeps a null `record_`, so removing it later does nothing to the body
    // that is live.
    engine_.log().warning("Rigidbody on '" + body.object().path() +
                          "': the object already has a live Rigidbody; this one is ignored");
    impl_->eraseIfEmpty(r);
    return;
  }
  // Colliders that were built as static objects have to be rebuilt as parts of the body.
  impl_->teardown(r);
  r.rigidbody = &body;
  body.record_ = &r;
  body.world_ = this;
  ++impl_->bodyCount;
}

void PhysicsWorld::remove(Rigidbody& body) {
  ObjectRecord* r = body.record_;
  if (!r) return;
  // Must run while `rigidbody` is still set, since teardown saves the body's velocity through that
  // pointer.
  impl_->teardown(*r);
  r->rigidbody = nullptr;
  body.record_ = nullptr;
  body.world_ = nullptr;
  --impl_->bodyCount;
  impl_->eraseIfEmpty(*r);
}

void PhysicsWorld::changed(Rigidbody& body) {
  if (body.record_) impl_->teardown(*body.record_);
}

// Between a teardown and the next build there is no Bullet body, and the velocity kept on the
// component answers instead.
Vec3 PhysicsWorld::velocityOf(const Rigidbody& body, bool angular) const {
  const ObjectRecord* r = body.record_;
  if (r && r->body) return toVec3(angular ? r->body->getAngularVelocity() : r->body->getLinearVelocity());
  return angular ? body.angularVelocity_ : body.velocity_;
}

void PhysicsWorld::setVelocityOf(Rigidbody& body, const Vec3& velocity, bool angular) {
  if (!finite(velocity)) {
    engine_.log().warning("Rigidbody on '" + body.object().path() + "': velocity must be finite; ignored");
    return;
  }
  ObjectRecord* r = body.record_;
  // A built kinematic body ignores velocities. Before it is built the value is stored, but
  // startMotion then resets it to zero.
  if (r && r->body && !r->dynamic) return;
  (angular ? body.angularVelocity_ : body.velocity_) = velocity;
  if (r && r->body) {
    if (angular) {
      // Frozen axes hold even against a velocity set by code.
      r->body->setAngularVelocity(toBt(velocity) * r->body->getAngularFactor());
    } else {
      r->body->setLinearVelocity(toBt(velocity));
    }
  }
}

// Undoes build but keeps the records and their shapes; build replaces what it needs. Calling it on
// an unbuilt record is harmless apart from the generation bump.
void PhysicsWorld::Impl::teardown(ObjectRecord& r) {
  ++queryGeneration;
  if (!r.built) return;
  if (r.body) {
    if (r.rigidbody) {
      r.rigidbody->velocity_ = r.dynamic ? toVec3(r.body->getLinearVelocity()) : Vec3(0.0f);
      r.rigidbody->angularVelocity_ = r.dynamic ? toVec3(r.body->getAngularVelocity()) : Vec3(0.0f);
    }
    // Bullet holds raw pointers, so the body leaves the world before it is freed, and it is freed
    // before the compound shape it uses.
    world->removeRigidBody(r.body.get());
    r.body.reset();
  }
  r.compound.reset();
  for (auto& c : r.colliders) {
    if (c->standalone) {
      world->removeCollisionObject(c->standalone.get());
      c->standalone.reset();
    }
    // assembleBodyShape only ever sets this flag, so a collider that has become a trigger would
    // otherwise still count as part of the body.
    c->inBody = false;
  }
  r.hasInjection = false;
  r.built = false;
}

// The order matters: shapes need the captured scale, the body needs the shapes, and the standalone
// pass needs the `inBody` marks that assembling the body leaves.
void PhysicsWorld::Impl::build(ObjectRecord& r) {
  ++queryGeneration;
  capturePose(r);
  for (auto& c : r.colliders) buildShape(*c, r.scale, r.rigidbody != nullptr, engine.log());
  if (r.rigidbody) buildBody(r);
  const btTransform pose = toBt(r.position, r.rotation);
  for (auto& c : r.colliders)
    if (c->shape && !c->inBody) addStandalone(r, *c, pose);
  updatePoses(r);
  r.built = true;
}

// These are the values later changes are measured against: sync compares the stamp, follow the
// scale and pollChanges the layer.
void PhysicsWorld::Impl::capturePose(ObjectRecord& r) {
  Transform& t = *r.transform;
  r.position = t.position();
  r.rotation = t.rotation();
  r.scale = t.lossyScale();
  r.layer = r.object->layer();
  r.stamp = t.changeStamp();
}

// Reads `r.dynamic`, so buildBody sets that first. A kinematic body gets no warning because
// createBody gives it zero mass anyway.
float PhysicsWorld::Impl::bodyMass(const ObjectRecord& r, const BodyDesc& bd) {
  const float mass = bd.mass;
  if (mass > 0.0f && std::isfinite(mass)) return mass;
  if (r.dynamic)
    engine.log().warning("Rigidbody on '" + r.object->path() + "': mass " + std::to_string(mass) +
                         " is not a positive number; using " + std::to_string(kTinyMass));
  return kTinyMass;
}

btCollisionShape* PhysicsWorld::Impl::assembleBodyShape(ObjectRecord& r, int& solids) {
  // Every solid shape of the object rides on the body; triggers stay standalone.
  ColliderRecord* single = nullptr;
  solids = 0;
  for (auto& c : r.colliders) {
    if (!c->shape || c->desc.isTrigger) continue;
    c->inBody = true;
    single = c.get();
    ++solids;
  }
  r.bodyOffset = Vec3(0.0f);
  // With a centre of (0, 1, 0) on an unrotated object at (5, 0, 0), the body's frame sits at (5,
  // 1, 0). Poses given to the body go through bodyPose, which adds this offset.
  if (solids == 1 && single->shape->isConvex()) {
    r.bodyOffset = single->localCenter;
    return single->shape.get();
  }
  // With no solid collider the compound stays empty, which still gives the body the shape it
  // needs.
  r.compound = std::make_unique<btCompoundShape>(false);
  for (auto& c : r.colliders)
    if (c->inBody)
      r.compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(c->localCenter)),
                                c->shape.get());
  return r.compound.get();
}

void PhysicsWorld::Impl::createBody(ObjectRecord& r, btCollisionShape* shape, float mass, int solids) {
  const BodyDesc& bd = r.bodyDesc;
  btVector3 inertia(0, 0, 0);
  // Without solids the inertia stays zero, which Bullet takes as a body that cannot be turned.
  if (r.dynamic && solids > 0) shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(r.dynamic ? mass : 0.0f, nullptr, shape, inertia);
  info.m_startWorldTransform = bodyPose(r, r.position, r.rotation);
  info.m_linearDamping = dampingFor(bd.drag);
  info.m_angularDamping = dampingFor(bd.angularDrag);
  // Bullet multiplies the two frictions of a contact, so zero here lets a walker slide along
  // whatever it touches.
  info.m_friction = r.character ? 0.0f : 0.5f;
  info.m_restitution = 0.0f;
  r.body = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *r.body;
  if (!r.dynamic) body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  // Bodies never fall asleep, so a velocity or pose set by code takes effect without waking them
  // first.
  body.setActivationState(DISABLE_DEACTIVATION);
  body.setAngularFactor(btVector3(bd.freezeRotationX ? 0.0f : 1.0f, bd.freezeRotationY ? 0.0f : 1.0f,
                                  bd.freezeRotationZ ? 0.0f : 1.0f));
  // The flag also keeps later calls of the world's setGravity from reaching this body.
  if (!bd.useGravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setUserPointer(&r);
  body.setUserIndex(physics::kBodyObject);
}

void PhysicsWorld::Impl::startMotion(ObjectRecord& r, btCollisionShape* shape) {
  Rigidbody& rb = *r.rigidbody;
  btRigidBody& body = *r.body;
  if (!r.dynamic) {
    rb.velocity_ = Vec3(0.0f);
    rb.angularVelocity_ = Vec3(0.0f);
    return;
  }
  body.setLinearVelocity(toBt(rb.velocity_));
  body.setAngularVelocity(toBt(rb.angularVelocity_) * body.getAngularFactor());
  if (!shape->isConvex()) return;
  btVector3 lo, hi;
  shape->getAabb(btTransform::getIdentity(), lo, hi);
  // Half the thinnest side of the bounds. Bounds of 1 by 2 by 0.4 give 0.2: the sweep starts once
  // a step moves the body more than 0.1, with a sphere of radius 0.16.
  const float inner = 0.5f * (hi - lo).minAxis();
  // Walkers sweep their own moves (startCharacterMoves).
  if (!r.character && inner > 0.0f) {
    // Fast bodies sweep a sphere well inside their shape, so that thin walls still stop them.
    body.setCcdMotionThreshold(0.5f * inner);
    body.setCcdSweptSphereRadius(0.8f * inner);
  }
}

void PhysicsWorld::Impl::buildBody(ObjectRecord& r) {
  const BodyDesc bd = r.rigidbody->desc();
  r.bodyDesc = bd;
  r.dynamic = !bd.isKinematic;
  r.character = r.dynamic && bd.characterMotion;
  r.allFrozen = bd.freezeRotationX && bd.freezeRotationY && bd.freezeRotationZ;
  const float mass = bodyMass(r, bd);
  int solids = 0;
  btCollisionShape* shape = assembleBodyShape(r, solids);
  createBody(r, shape, mass, solids);
  startMotion(r, shape);
  world->addRigidBody(r.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // Comes after joining, because addRigidBody may itself put the world's gravity on the body.
  r.body->setGravity(bd.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
  // A freshly built character starts with no pending move, so being placed somewhere is not taken
  // for walking there.
  r.resolved = r.position;
}

void PhysicsWorld::Impl::addStandalone(ObjectRecord& r, ColliderRecord& c, const btTransform& pose) {
  const bool onBody = r.rigidbody != nullptr;
  c.standalone = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.standalone;
  o.setCollisionShape(c.shape.get());
  o.setWorldTransform(pose * btTransform(btQuaternion::getIdentity(), toBt(c.localCenter)));
  // Bullet creates collision objects as static, so that flag is cleared before one of the two
  // kinds is chosen.
  int flags = o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
  flags |= onBody ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  // Static colliders sleep: the world leaves their bounds alone until code moves them.
  o.setActivationState(onBody ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  o.setUserPointer(&c);
  o.setUserIndex(physics::kColliderObject);
  world->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

// Colliders inside a body get their world pose here too, since queries read it from the record.
void PhysicsWorld::Impl::updatePoses(ObjectRecord& r) {
  const glm::mat3 rot = glm::mat3_cast(r.rotation);
  const btTransform pose = toBt(r.position, r.rotation);
  for (auto& c : r.colliders) {
    c->worldRotation = rot;
    c->worldCenter = r.position + r.rotation * c->localCenter;
    if (c->standalone) {
      c->standalone->setWorldTransform(pose * btTransform(btQuaternion::getIdentity(), toBt(c->localCenter)));
      // The step skips sleeping objects when it refreshes bounds, so a moved static collider would
      // keep its old ones without this.
      world->updateSingleAabb(c->standalone.get());
    }
  }
}

void PhysicsWorld::Impl::follow(ObjectRecord& r) {
  Transform& t = *r.transform;
  // Scale is baked into the shapes, so a new one means a rebuild. Teardown and build carry a
  // dynamic body's velocity across through its component.
  if (t.lossyScale() != r.scale) {
    teardown(r);
    build(r);
    return;
  }
  r.stamp = t.changeStamp();
  r.position = t.position();
  r.rotation = t.rotation();
  if (!r.rigidbody) ++queryGeneration;
  if (r.body) {
    const btTransform pose = bodyPose(r, r.position, r.rotation);
    r.body->setWorldTransform(pose);
    if (r.dynamic) {
      r.body->setInterpolationWorldTransform(pose);
      // A character keeps its old `resolved`. The gap to `position` is the move that
      // startCharacterMoves sweeps, pulling the body back from the goal where it was just put.
      if (!r.character) r.resolved = r.position;
    }
    world->updateSingleAabb(r.body.get());
  }
  updatePoses(r);
}

// Cheap when nothing changed: one stamp comparison per object. The step runs it before simulating
// and again after the write-back.
void PhysicsWorld::Impl::sync() {
  for (auto& r : objects) {
    if (!r->built) {
      build(*r);
    } else if (r->transform->changeStamp() != r->stamp) {
      follow(*r);
    }
  }
}

// Runs before the step's first sync, which rebuilds whatever is torn down here in the same step.
void PhysicsWorld::Impl::pollChanges() {
  if (layersChanged) {
    // Pairs were admitted under the old matrix; rejoining the world re-admits them.
    for (auto& r : objects) teardown(*r);
    layersChanged = false;
  }
  // Shapes and body settings report their own changes (setters and reflection); a layer is a
  // plain field of the object, so it is the one thing compared here.
  for (auto& r : objects)
    if (r->built && r->object->layer() != r->layer) teardown(*r);
}

}  // namespace engine
