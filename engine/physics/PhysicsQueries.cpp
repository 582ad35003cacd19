// Scene queries: candidates from the broadphase tree, then the exact shape tests of QueryShape.
// The buffers live in the world, so that steady-state queries allocate nothing.
#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using physics::ColliderRecord;
using physics::ObjectRecord;
using physics::toBt;
using physics::toVec3;

namespace {

// Collects the collision object behind each tree leaf the walk reports. The using line keeps the
// base's other Process overloads visible, which overriding one of them would hide.
struct Gather : btDbvt::ICollide {
  using btDbvt::ICollide::Process;
  explicit Gather(std::vector<btCollisionObject*>& into) : out(into) {}
  void Process(const btDbvtNode* leaf) override {
    const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
    out.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  std::vector<btCollisionObject*>& out;
};

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool unitDirection(const Vec3& direction, Vec3& out) {
  const float len = glm::length(direction);
  // Written as !(len > 0) so that NaN fails along with zero. A length that overflows to infinity
  // is refused too, since no unit vector can come from it.
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  out = direction / len;
  return true;
}

}  // namespace

void PhysicsWorld::Impl::gatherBox(const Vec3& lo, const Vec3& hi) {
  candidates.clear();
  Gather gather(candidates);
  const btDbvtVolume volume = btDbvtVolume::FromMM(toBt(lo), toBt(hi));
  for (const btDbvt& set : broadphase->m_sets) set.collideTVNoStackAlloc(set.m_root, volume, stack, gather);
}

// from and to must differ, as the direction is divided by their distance. dir is then a unit
// vector, so length serves as the limit along the ray.
void PhysicsWorld::Impl::gatherRay(const Vec3& from, const Vec3& to) {
  candidates.clear();
  Gather gather(candidates);
  const btVector3 a = toBt(from), b = toBt(to);
  btVector3 dir = b - a;
  const btScalar length = dir.length();
  dir /= length;
  btVector3 inverse;
  // A zero component gets a large finite inverse, not infinity: an origin lying exactly on a box
  // face would otherwise give 0 * infinity, a NaN, in the tree's slab test.
  for (int i = 0; i < 3; ++i) inverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
  unsigned int signs[3] = {inverse[0] < 0.0f, inverse[1] < 0.0f, inverse[2] < 0.0f};
  const btVector3 zero(0, 0, 0);
  for (const btDbvt& set : broadphase->m_sets)
    set.rayTestInternal(set.m_root, a, b, inverse, signs, length, zero, zero, stack, gather);
}

// Cuts maxDistance to the stretch that can meet anything, so that an infinite one yields a finite
// end point. With x bounds -10 to 10, origin x -30 and dir +x, the slab gives a = 20 and b = 40,
// and maxDistance becomes 41. False means that the trees are empty or the ray misses their bounds.
bool PhysicsWorld::Impl::clipToWorld(const Vec3& origin, const Vec3& dir, float& maxDistance) const {
  bool any = false;
  Vec3 lo(0.0f), hi(0.0f);
  for (const btDbvt& set : broadphase->m_sets) {
    if (!set.m_root) continue;
    const Vec3 l = toVec3(set.m_root->volume.Mins()), h = toVec3(set.m_root->volume.Maxs());
    lo = any ? glm::min(lo, l) : l;
    hi = any ? glm::max(hi, h) : h;
    any = true;
  }
  if (!any) return false;
  // Slabs of the world's bounds; the far side caps an unlimited ray.
  float t0 = 0.0f, t1 = maxDistance;
  for (int i = 0; i < 3; ++i) {
    if (dir[i] == 0.0f) {
      // A ray parallel to this slab is either outside it for its whole length or not limited by
      // it; dividing could give 0 / 0 on a face.
      if (origin[i] < lo[i] || origin[i] > hi[i]) return false;
      continue;
    }
    float a = (lo[i] - origin[i]) / dir[i], b = (hi[i] - origin[i]) / dir[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    // t0 starts at 0, so bounds wholly behind the origin end here: their far side gives a negative
    // t1.
    if (t0 > t1) return false;
  }
  maxDistance = std::min(maxDistance, t1 + 1.0f);
  return maxDistance > 0.0f;
}

// Turns candidates into colliders and calls fn for those that pass the layer and trigger filters.
// A body object stands for all colliders built into it, the other kind for one. The user index
// tells which record type the user pointer holds, so it must be checked before the cast.
template <class Fn>
void PhysicsWorld::Impl::forEachCandidateCollider(std::uint32_t layerMask, QueryTriggers triggers, Fn&& fn) {
  auto visit = [&](ColliderRecord& c) {
    if (!(layerMask & layerBit(c.owner->object->layer()))) return;
    if (triggers == QueryTriggers::Ignore && c.desc.isTrigger) return;
    fn(c);
  };
  for (btCollisionObject* o : candidates) {
    if (o->getUserIndex() == physics::kBodyObject) {
      for (auto& c : static_cast<ObjectRecord*>(o->getUserPointer())->colliders)
        if (c->inBody) visit(*c);
    } else if (o->getUserIndex() == physics::kColliderObject) {
      visit(*static_cast<ColliderRecord*>(o->getUserPointer()));
    }
  }
}

void PhysicsWorld::Impl::collectRayHits(const Vec3& origin, const Vec3& dir, float maxDistance,
                                        std::uint32_t layerMask, QueryTriggers triggers) {
  found.clear();
  // Has to run before clipToWorld reads the tree bounds. found is already empty here, so an early
  // return reports no hits.
  sync();
  if (!clipToWorld(origin, dir, maxDistance)) return;
  gatherRay(origin, origin + dir * maxDistance);
  forEachCandidateCollider(layerMask, triggers, [&](ColliderRecord& c) {
    // The transpose is the inverse only of a pure rotation. Such a rotation keeps lengths, so the
    // distance found in local space also holds along the world ray.
    const glm::mat3 toLocal = glm::transpose(c.worldRotation);
    float distance = 0.0f;
    Vec3 normal(0.0f);
    if (!c.query.raycast(toLocal * (origin - c.worldCenter), toLocal * dir, maxDistance, distance, normal))
      return;
    found.push_back({c.serial, distance, c.collider, origin + dir * distance, c.worldRotation * normal});
  });
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.serial < b.serial;
  });
}

namespace {
void fill(RaycastHit& hit, const PhysicsWorld::Impl::Found& f) {
  hit.point = f.point;
  hit.normal = f.normal;
  hit.distance = f.distance;
  hit.collider = f.collider;
  hit.object = &f.collider->object();
}
}  // namespace

// Returns the number written, never more than results holds, while found keeps every hit for
// overlapSphere. Sorting by serial comes before the cut: with five hits and room for three, the
// three lowest serials are returned.
std::size_t PhysicsWorld::overlapSphereNonAlloc(const Vec3& center, float radius,
                                                std::span<Collider*> results, std::uint32_t layerMask,
                                                QueryTriggers triggers) {
  Impl& m = *impl_;
  m.found.clear();
  if (!(radius >= 0.0f) || !std::isfinite(radius) || !finite(center)) return 0;
  m.sync();
  m.gatherBox(center - Vec3(radius), center + Vec3(radius));
  m.forEachCandidateCollider(layerMask, triggers, [&](ColliderRecord& c) {
    const Vec3 local = glm::transpose(c.worldRotation) * (center - c.worldCenter);
    if (c.query.overlapsSphere(local, radius)) m.found.push_back({c.serial, 0.0f, c.collider, {}, {}});
  });
  std::sort(m.found.begin(), m.found.end(),
            [](const Impl::Found& a, const Impl::Found& b) { return a.serial < b.serial; });
  const std::size_t n = std::min(results.size(), m.found.size());
  for (std::size_t i = 0; i < n; ++i) results[i] = m.found[i].collider;
  return n;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask,
                                                   QueryTriggers triggers) {
  overlapSphereNonAlloc(center, radius, {}, layerMask, triggers);
  std::vector<Collider*> out;
  out.reserve(impl_->found.size());
  for (const auto& f : impl_->found) out.push_back(f.collider);
  return out;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           std::uint32_t layerMask, RaycastHit* hit, QueryTriggers triggers) {
  Vec3 dir;
  // An infinite maxDistance passes, while NaN, zero and negative values fail. On every false
  // return hit is left untouched.
  if (!unitDirection(direction, dir) || !finite(origin) || !(maxDistance > 0.0f)) return false;
  Impl& m = *impl_;
  m.collectRayHits(origin, dir, maxDistance, layerMask, triggers);
  if (m.found.empty()) return false;
  if (hit) fill(*hit, m.found.front());
  return true;
}

std::size_t PhysicsWorld::raycastAllNonAlloc(const Vec3& origin, const Vec3& direction,
                                             std::span<RaycastHit> results, float maxDistance,
                                             std::uint32_t layerMask, QueryTriggers triggers) {
  Vec3 dir;
  Impl& m = *impl_;
  // Cleared before the checks, since raycastAll reads found after an early return too and would
  // otherwise report the previous query's hits.
  m.found.clear();
  if (!unitDirection(direction, dir) || !finite(origin) || !(maxDistance > 0.0f)) return 0;
  m.collectRayHits(origin, dir, maxDistance, layerMask, triggers);
  const std::size_t n = std::min(results.size(), m.found.size());
  for (std::size_t i = 0; i < n; ++i) fill(results[i], m.found[i]);
  return n;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggers triggers) {
  raycastAllNonAlloc(origin, direction, {}, maxDistance, layerMask, triggers);
  std::vector<RaycastHit> out(impl_->found.size());
  for (std::size_t i = 0; i < out.size(); ++i) fill(out[i], impl_->found[i]);
  return out;
}

}  // namespace engine
