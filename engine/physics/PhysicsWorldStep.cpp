// The step's own parts: writing the simulated poses back to the transforms.
#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using physics::ObjectRecord;
using physics::toQuat;
using physics::toVec3;

void PhysicsWorld::Impl::writeBack(float dt) {
  for (auto& rp : objects) {
    ObjectRecord& r = *rp;
    if (!r.body || !r.dynamic) continue;
    btRigidBody& body = *r.body;
    if (r.hasInjection) {
      // Take the move back out: sideways the velocity is what it was, upwards it keeps gravity and
      // floor contact but neither the move nor a recoil from a blocked move.
      const Vec3 v = toVec3(body.getLinearVelocity());
      const float expected = r.ownVelocity.y + (r.bodyDesc.useGravity ? gravity.y * dt : 0.0f);
      const float vy = std::clamp(v.y - r.injected.y, std::min(expected, v.y), std::max(expected, v.y));
      body.setLinearVelocity(btVector3(r.ownVelocity.x, vy, r.ownVelocity.z));
      r.hasInjection = false;
    }
    const btTransform& pose = body.getWorldTransform();
    const Quat q = r.allFrozen ? r.rotation : glm::normalize(toQuat(pose.getRotation()));
    const Vec3 p = toVec3(pose.getOrigin()) - q * r.bodyOffset;
    Transform& t = *r.transform;
    // One change for the object's subtree, not one for each of position and rotation.
    const bool moved = p != r.position, turned = q != r.rotation;
    if (moved && turned) {
      t.setPositionAndRotation(p, q);
    } else if (moved) {
      t.setPosition(p);
    } else if (turned) {
      t.setRotation(q);
    }
    r.position = t.position();
    r.rotation = t.rotation();
    r.stamp = t.changeStamp();
    r.resolved = r.position;
    world->updateSingleAabb(&body);
    updatePoses(r);
  }
}

}  // namespace engine
