// The character sweep: a walker moved by code makes the free part of its move at once and hands
// the rest to the solver as velocity, so it stops at walls and slides along them.
#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using physics::bodyPose;
using physics::ObjectRecord;
using physics::toBt;
using physics::toVec3;

namespace {
// A swept character stops this far short of what it meets, so that the solver sees a contact
// rather than an overlap.
constexpr float kCharacterSkin = 0.002f;
// Surfaces closer to parallel to a character's move than this (cosine) do not stop the sweep; the
// solver handles them (the floor under a walker, a wall it slides along).
constexpr float kGrazing = 0.05f;

// The first thing a character's move runs into: solid, colliding with it, and facing the move.
struct CharacterSweep : btCollisionWorld::ClosestConvexResultCallback {
  CharacterSweep(const PairFilter& pairs, btCollisionObject& self, const btVector3& direction)
      : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)),
        filter(pairs),
        me(self),
        dir(direction) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (other == &me || !other->hasContactResponse()) return false;
    return filter.needBroadphaseCollision(proxy, me.getBroadphaseHandle());
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                           : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                 result.m_hitNormalLocal;
    if (n.dot(dir) > -kGrazing) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }
  const PairFilter& filter;
  btCollisionObject& me;
  btVector3 dir;
};
}  // namespace

float PhysicsWorld::Impl::sweep(const ObjectRecord& r, const Vec3& from, const Vec3& to) {
  const Vec3 move = to - from;
  const float length = glm::length(move);
  if (!(length > 0.0f)) return 1.0f;
  CharacterSweep cb(filter, *r.body, toBt(move / length));
  const btTransform a = bodyPose(r, from, r.rotation), b = bodyPose(r, to, r.rotation);
  const btCollisionShape* shape = r.body->getCollisionShape();
  if (shape->isConvex()) {
    world->convexSweepTest(static_cast<const btConvexShape*>(shape), a, b, cb);
  } else if (r.compound) {
    for (int i = 0; i < r.compound->getNumChildShapes(); ++i) {
      const btCollisionShape* child = r.compound->getChildShape(i);
      if (!child->isConvex()) continue;
      const btTransform& local = r.compound->getChildTransform(i);
      world->convexSweepTest(static_cast<const btConvexShape*>(child), a * local, b * local, cb);
    }
  }
  return cb.m_closestHitFraction;
}

void PhysicsWorld::Impl::startCharacterMoves(float dt) {
  const float teleport2 = kCharacterTeleportDistance * kCharacterTeleportDistance;
  for (auto& rp : objects) {
    ObjectRecord& r = *rp;
    r.hasInjection = false;
    if (!r.body || !r.character) continue;
    const Vec3 delta = r.position - r.resolved;
    if (glm::dot(delta, delta) > teleport2) {
      r.resolved = r.position;  // already teleported when the move was followed
      continue;
    }
    if (delta == Vec3(0.0f)) continue;
    // The free part of the move is made at once; what is left, from the first thing in the way,
    // goes to the solver as velocity, so it stops at walls and slides along them.
    const float length = glm::length(delta);
    const Vec3 dir = delta / length;
    const float free = std::max(0.0f, sweep(r, r.resolved, r.position) * length - kCharacterSkin);
    const Vec3 start = r.resolved + dir * std::min(free, length);
    const btTransform pose = bodyPose(r, start, r.rotation);
    r.body->setWorldTransform(pose);
    r.body->setInterpolationWorldTransform(pose);
    r.ownVelocity = toVec3(r.body->getLinearVelocity());
    r.injected = (r.position - start) / dt;
    r.body->setLinearVelocity(toBt(r.ownVelocity + r.injected));
    r.hasInjection = true;
    world->updateSingleAabb(r.body.get());
  }
}

}  // namespace engine
