// The physics world: construction, settings, and the order of one step. Shapes, registration,
// the step's parts, the character sweep and contacts live in the PhysicsWorld*.cpp files beside it.
#include "engine/physics/PhysicsWorld.h"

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
using physics::toQuat;
using physics::toVec3;

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : self(owner), engine(owner.engine()), filter(*this) {
  layerMasks.fill(0xFFFFFFFFu);
  configuration = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // Static colliders settle into the broadphase's tree of still objects, which is rebalanced in
  // full in the step they arrive (rays walk it); their bounds change only when code moves them.
  broadphase->m_fupdates = 100;
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  this->world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          configuration.get());
  this->world->setGravity(toBt(gravity));
  this->world->setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  for (auto& r : objects) teardown(*r);
  objects.clear();
  world.reset();
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(*this)) {
  // Colliders and bodies that went live before the world was installed join now.
  for (SceneObject* object : engine.allObjects())
    for (const auto& component : object->components()) {
      if (!component->isActiveAndEnabled()) continue;
      if (auto* c = dynamic_cast<Collider*>(component.get())) add(*c);
      if (auto* b = dynamic_cast<Rigidbody*>(component.get())) add(*b);
    }
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& r : impl_->objects) {
    impl_->teardown(*r);
    for (auto& c : r->colliders) {
      c->collider->record_ = nullptr;
      c->collider->world_ = nullptr;
    }
    if (r->rigidbody) {
      r->rigidbody->record_ = nullptr;
      r->rigidbody->world_ = nullptr;
    }
  }
}

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
  return engine.service<PhysicsWorld>();
}
PhysicsWorld* PhysicsWorld::find(Engine& engine) {
  return engine.findService<PhysicsWorld>();
}

Vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::setGravity(const Vec3& gravity) {
  if (!finite(gravity)) {
    engine_.log().warning("physics: gravity must be finite; keeping the old value");
    return;
  }
  impl_->gravity = gravity;
  impl_->world->setGravity(toBt(gravity));
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    engine_.log().warning("physics: setLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                          "): layers run 0..31; ignored");
    return;
  }
  auto& m = impl_->layerMasks;
  const std::uint32_t before = m[a];
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  if (m[a] != before) impl_->layersChanged = true;
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return impl_->collidesByLayers(a, b);
}

std::size_t PhysicsWorld::colliderCount() const {
  return impl_->colliderCount;
}
std::size_t PhysicsWorld::bodyCount() const {
  return impl_->bodyCount;
}
std::size_t PhysicsWorld::contactCount() const {
  return impl_->contacts.size();
}

void PhysicsWorld::simulate(Engine& /*engine*/, float fixedDelta) {
  if (!(fixedDelta > 0.0f)) return;
  ++steps_;
  Impl& m = *impl_;
  m.pollChanges();
  m.sync();
  m.startCharacterMoves(fixedDelta);
  m.world->stepSimulation(fixedDelta, 0, fixedDelta);
  m.writeBack(fixedDelta);
  // Children of moved bodies and trigger colliders riding on them follow before contacts.
  m.sync();
  m.collectContacts();
  m.contacts.deliver();
}

}  // namespace engine
