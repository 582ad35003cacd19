// Contacts: which Bullet objects may pair, the trigger overlaps of a step and their callbacks.
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using physics::ColliderRecord;
using physics::ObjectRecord;

namespace {
// Overlap of two Bullet objects at their current poses; touching counts.
struct TouchTest : btCollisionWorld::ContactResultCallback {
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* /*a*/, int /*partA*/,
                           int /*indexA*/, const btCollisionObjectWrapper* /*b*/, int /*partB*/,
                           int /*indexB*/) override {
    if (cp.getDistance() <= 0.0f) touching = true;
    return 0.0f;
  }
  bool touching = false;
};

struct Side {
  const ObjectRecord* owner = nullptr;
  bool trigger = false;
  bool hasBody = false;
  bool dynamic = false;
};

Side sideOf(const btCollisionObject* o) {
  if (o->getUserIndex() == physics::kBodyObject) {
    const auto* r = static_cast<const ObjectRecord*>(o->getUserPointer());
    return {r, false, true, r->dynamic};
  }
  if (o->getUserIndex() == physics::kColliderObject) {
    const auto* c = static_cast<const ColliderRecord*>(o->getUserPointer());
    return {c->owner, c->desc.isTrigger, c->owner->rigidbody != nullptr, false};
  }
  return {};
}

void dispatchTo(SceneObject& target, SceneObject& other, void (Component::*callback)(SceneObject&),
                const char* name) {
  // Callbacks may add components; walk by index and re-read the size.
  const auto& list = target.components();
  for (std::size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i].get();
    if (c->isActiveAndEnabled()) guardedCall(*c, name, [&] { (c->*callback)(other); });
  }
}

// A collider without a body of its own on a descendant of a body's object moves with that body:
// the two never meet, so a walker's own sweep and the solver leave it alone (a held crate or a
// reach trigger on the player would otherwise push it, or report it, every step).
bool carriedBy(const Side& collider, const Side& body) {
  if (collider.hasBody || !body.hasBody) return false;
  for (const SceneObject* o = collider.owner->object->parent(); o; o = o->parent())
    if (o == body.owner->object) return true;
  return false;
}
}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const Side a = sideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const Side b = sideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!a.owner || !b.owner || a.owner == b.owner) return false;
  if (!impl_.collidesByLayers(a.owner->layer, b.owner->layer)) return false;
  if (carriedBy(a, b) || carriedBy(b, a)) return false;
  if (a.trigger || b.trigger) return a.hasBody || b.hasBody;
  return a.dynamic || b.dynamic;
}

void PhysicsWorld::Impl::collectContacts() {
  contacts.beginStep();
  btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
    const Side sa = sideOf(a);
    const Side sb = sideOf(b);
    if (!sa.owner || !sb.owner || (!sa.trigger && !sb.trigger)) continue;
    TouchTest test;
    world->contactPairTest(a, b, test);
    if (!test.touching) continue;
    contacts.addOverlap(sa.owner->id, *sa.owner->object, sb.owner->id, *sb.owner->object);
  }
}

void PhysicsWorld::objectDestroyed(SceneObject& object) {
  impl_->contacts.objectDestroyed(object);
}

void PhysicsWorld::dispatchTriggerEnter(SceneObject& a, SceneObject& b) {
  dispatchTo(a, b, &Component::onTriggerEnter, "onTriggerEnter");
  dispatchTo(b, a, &Component::onTriggerEnter, "onTriggerEnter");
}

void PhysicsWorld::dispatchTriggerStay(SceneObject& a, SceneObject& b) {
  dispatchTo(a, b, &Component::onTriggerStay, "onTriggerStay");
  dispatchTo(b, a, &Component::onTriggerStay, "onTriggerStay");
}

void PhysicsWorld::dispatchTriggerExit(SceneObject& a, SceneObject& b) {
  dispatchTo(a, b, &Component::onTriggerExit, "onTriggerExit");
  dispatchTo(b, a, &Component::onTriggerExit, "onTriggerExit");
}

}  // namespace engine
