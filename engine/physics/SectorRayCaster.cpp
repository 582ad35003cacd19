// The candidates of a fan of rays, gathered once, and each ray tested against them with the same
// exact shape tests as the world's own ray query, so both give the same hits to the bit (triangle
// meshes to rounding: their test depends on the length of the ray, which the world clips).
#include "engine/physics/SectorRayCaster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using physics::ColliderRecord;
using physics::ObjectRecord;
using physics::QueryShape;

namespace {

// Rays are accepted this close to the cone's border, and colliders kept twice as far out, so that
// rounding in either test never drops a collider a ray can meet.
constexpr float kAcceptSlack = 0.5f * kDegToRad;
constexpr float kKeepSlack = 1.0f * kDegToRad;
// The static colliders are gathered this much wider than the rays reach, so that a walking caster
// reuses them for a while.
constexpr float kReachGrowth = 1.25f;
constexpr float kReachSlack = 1.0f;

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// As the world's ray query normalises its direction, to the bit.
bool unitDirection(const Vec3& direction, Vec3& out) {
  // Most directions made from a sine and a cosine are of length 1 exactly, and the division by a
  // length of 1 would change nothing: skip the square root and the division there.
  if (glm::dot(direction, direction) == 1.0f) {
    out = direction;
    return true;
  }
  const float len = glm::length(direction);
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  out = direction / len;
  return true;
}

// A sphere around the shape's centre that holds all of it.
float boundingRadius(const QueryShape& q) {
  switch (q.kind) {
    case QueryShape::Kind::None: return 0.0f;
    case QueryShape::Kind::Box: return glm::length(q.halfExtents);
    case QueryShape::Kind::Sphere: return q.radius;
    case QueryShape::Kind::Capsule: return q.halfSegment + q.radius;
    case QueryShape::Kind::Hull: {
      float r2 = 0.0f;
      for (const physics::Triangle& t : q.triangles)
        r2 = std::max({r2, glm::dot(t.a, t.a), glm::dot(t.b, t.b), glm::dot(t.c, t.c)});
      return std::sqrt(r2);
    }
    case QueryShape::Kind::Mesh: {
      if (!q.mesh) return 0.0f;
      btVector3 lo, hi;
      q.mesh->getAabb(btTransform::getIdentity(), lo, hi);
      const Vec3 far = glm::max(glm::abs(physics::toVec3(lo)), glm::abs(physics::toVec3(hi)));
      return glm::length(far);
    }
  }
  return 0.0f;
}

// A collider the world's ray query can meet: it has a shape and sits in the broadphase.
bool queryable(const ColliderRecord& c) {
  return c.query.kind != QueryShape::Kind::None && (c.inBody || c.standalone);
}

}  // namespace

SectorRayCaster::SectorRayCaster(PhysicsWorld& world) : world_(world) {}

void SectorRayCaster::prepare(const Vec3& origin, float radius, std::uint32_t layerMask,
                              QueryTriggers triggers) {
  prepare(origin, radius, layerMask, Vec3(0.0f, 0.0f, 1.0f), 180.0f, triggers);
}

void SectorRayCaster::prepare(const Vec3& origin, float radius, std::uint32_t layerMask, const Vec3& axis,
                              float halfAngleDegrees, QueryTriggers triggers) {
  PhysicsWorld::Impl& m = *world_.impl_;
  candidates_.clear();
  uprightBoxesOnly_ = true;
  prepared_ = false;
  origin_ = origin;
  if (!finite(origin) || !(radius > 0.0f) || !std::isfinite(radius)) return;
  radius_ = radius;
  layerMask_ = layerMask;
  triggers_ = triggers;

  // A cone needs an axis; without one (or wide open, or with a NaN angle) the rays may go anywhere.
  const float halfAngle = halfAngleDegrees * kDegToRad;
  sector_ = unitDirection(axis, axis_) && halfAngle + kKeepSlack < glm::pi<float>();
  if (sector_ && halfAngle != halfAngle_) {
    halfAngle_ = halfAngle;
    const float keep = std::max(halfAngle, 0.0f) + kKeepSlack;
    keepCos_ = std::cos(keep);
    keepSin_ = std::sin(keep);
    cosAccept_ = std::cos(std::max(halfAngle, 0.0f) + kAcceptSlack);
  }

  // Moves made by code since the last query are carried into the world first, as the world's own
  // queries do.
  m.sync();
  const bool nearStillValid = nearValid_ && nearGeneration_ == m.queryGeneration &&
                              glm::length(origin - nearOrigin_) + radius <= nearReach_;
  if (!nearStillValid) refreshNear(origin, radius);

  for (const Near& n : near_) consider(*n.collider, n.radius);
  for (const ObjectRecord* body : bodies_)
    for (const auto& c : body->colliders)
      if (queryable(*c)) consider(*c, boundingRadius(c->query));
  // Nearest first, so that a ray can stop once the rest all lie beyond its hit.
  std::sort(candidates_.begin(), candidates_.end(),
            [](const Candidate& a, const Candidate& b) { return a.nearest < b.nearest; });
  preparedGeneration_ = m.queryGeneration;
  prepared_ = true;
}

void SectorRayCaster::refreshNear(const Vec3& origin, float radius) {
  PhysicsWorld::Impl& m = *world_.impl_;
  ++stats_.gathers;
  if (nearGeneration_ != m.queryGeneration || !nearValid_) {
    bodies_.clear();
    bodyColliders_ = 0;
    for (const auto& r : m.objects)
      if (r->rigidbody) {
        bodies_.push_back(r.get());
        bodyColliders_ += r->colliders.size();
      }
  }
  nearValid_ = true;
  nearGeneration_ = m.queryGeneration;
  nearOrigin_ = origin;
  nearReach_ = radius * kReachGrowth + kReachSlack;
  near_.clear();
  m.gatherBox(origin - Vec3(nearReach_), origin + Vec3(nearReach_));
  for (const btCollisionObject* o : m.candidates) {
    // Body objects are looked at in every prepare(); what stands still is kept here.
    if (o->getUserIndex() != physics::kColliderObject) continue;
    const auto& c = *static_cast<const ColliderRecord*>(o->getUserPointer());
    if (c.owner->rigidbody || !queryable(c)) continue;
    const float r = boundingRadius(c.query);
    if (glm::length(c.worldCenter - origin) - r > nearReach_) continue;
    near_.push_back({&c, r});
  }
  // Room for every collider a preparation may keep, so that turning the cone never allocates.
  candidates_.reserve(near_.size() + bodyColliders_);
}

void SectorRayCaster::consider(const ColliderRecord& c, float boundingRadius) {
  // The layer is read from the object each time, as the world's ray query does.
  if (!(layerMask_ & layerBit(c.owner->object->layer()))) return;
  if (triggers_ == QueryTriggers::Ignore && c.desc.isTrigger) return;
  // Room for rounding in the tests below, which only decide whether to run the exact one.
  const float r = boundingRadius * 1.0001f + 1e-3f;
  const Vec3 center = c.worldCenter - origin_;
  const float distance = glm::length(center);
  if (distance - r > radius_) return;
  if (sector_ && distance > r) {
    // Outside the cone, a sphere meets it when it reaches the cone's surface, or the apex when
    // it lies behind it.
    const float along = glm::dot(center, axis_);
    if (along < distance * keepCos_) {
      const float off = std::sqrt(std::max(0.0f, distance * distance - along * along));
      const bool besideSurface = along * keepCos_ + off * keepSin_ >= 0.0f;
      const float gap = besideSurface ? off * keepCos_ - along * keepSin_ : distance;
      if (gap > r) return;
    }
  }
  Candidate k;
  k.center = center;
  k.radius = r;
  k.radius2 = r * r;
  k.centerLength2 = glm::dot(center, center);
  k.nearest = distance - r;
  k.toLocal = glm::transpose(c.worldRotation);
  k.localOrigin = k.toLocal * (origin_ - c.worldCenter);
  k.serial = c.serial;
  k.collider = &c;
  k.test = c.query.kind == QueryShape::Kind::Box ? Candidate::Test::Box : Candidate::Test::Shape;
  k.upright = k.toLocal[0][1] == 0.0f && k.toLocal[2][1] == 0.0f;
  k.outsideSlab = 0;
  k.slabLow = k.slabHigh = Vec3(0.0f);
  k.anyLevelDirection = true;
  k.levelLow = k.levelHigh = Vec2(0.0f);
  if (k.test == Candidate::Test::Box) {
    const Vec3& h = c.query.halfExtents;
    const Vec3& o = k.localOrigin;
    for (int i = 0; i < 3; ++i) {
      k.slabLow[i] = -h[i] - o[i];
      k.slabHigh[i] = h[i] - o[i];
      if (o[i] < -h[i] || o[i] > h[i]) k.outsideSlab |= 1u << i;
    }
    if (k.upright) levelWedge(k, h);
  }
  if (k.test != Candidate::Test::Box || !k.upright) uprightBoxesOnly_ = false;
  candidates_.push_back(k);
}

namespace {

// How far `b` is turned from `a` about the vertical, as the sine of the angle times the lengths:
// positive towards a larger yaw.
inline float turn(const Vec2& a, const Vec2& b) {
  return a.y * b.x - a.x * b.y;
}

// The entry of a ray into a box, `d` being its direction in the box's frame: the world's box test
// (QueryShape) step for step, on the same numbers, so the two agree to the bit.
inline bool enterBox(const Vec3& d, const Vec3& low, const Vec3& high, unsigned outsideSlab,
                     float maxDistance, float& distance, int& enterAxis) {
  float tEnter = -std::numeric_limits<float>::infinity();
  float tExit = std::numeric_limits<float>::infinity();
  enterAxis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (outsideSlab & (1u << i)) return false;
      continue;
    }
    const float inv = 1.0f / d[i];
    float t1 = low[i] * inv;
    float t2 = high[i] * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tEnter) {
      tEnter = t1;
      enterAxis = i;
    }
    tExit = std::min(tExit, t2);
  }
  if (enterAxis < 0 || tEnter > tExit || tEnter < 0.0f || !(tEnter <= maxDistance)) return false;
  distance = tEnter;
  return true;
}

}  // namespace

// An upright box's footprint, seen from outside it, spans the directions between its outermost
// corners; a level ray in no such direction cannot meet it. The wedge is widened a little, so that
// rounding here never turns away a ray that meets the box.
void SectorRayCaster::levelWedge(Candidate& k, const Vec3& halfExtents) {
  // Turns of a thousandth of a radian.
  constexpr float kWidenCos = 0.9999995f;
  constexpr float kWidenSin = 0.0009999998f;
  const glm::mat3& m = k.toLocal;
  const Vec2 center(k.center.x, k.center.z);
  const Vec2 alongX(m[0][0], m[2][0]), alongZ(m[0][2], m[2][2]);
  const float reach = glm::length(Vec2(halfExtents.x, halfExtents.z));
  const float distance = glm::length(center);
  if (!(distance > reach * 1.0001f + 1e-3f)) return;
  // Every corner lies ahead, so the ratio of its sideways to its forward part orders them by angle.
  const Vec2 ahead = center / distance;
  Vec2 low(0.0f), high(0.0f);
  float lowRatio = std::numeric_limits<float>::infinity();
  float highRatio = -lowRatio;
  for (const float sx : {-1.0f, 1.0f})
    for (const float sz : {-1.0f, 1.0f}) {
      const Vec2 corner = center + alongX * (sx * halfExtents.x) + alongZ * (sz * halfExtents.z);
      const float ratio = turn(ahead, corner) / glm::dot(ahead, corner);
      if (ratio < lowRatio) {
        lowRatio = ratio;
        low = corner;
      }
      if (ratio > highRatio) {
        highRatio = ratio;
        high = corner;
      }
    }
  low = glm::normalize(low);
  high = glm::normalize(high);
  // (y, -x) is a quarter turn towards a larger yaw.
  k.levelLow = low * kWidenCos - Vec2(low.y, -low.x) * kWidenSin;
  k.levelHigh = high * kWidenCos + Vec2(high.y, -high.x) * kWidenSin;
  k.anyLevelDirection = false;
}

bool SectorRayCaster::covers(const Vec3& dir, float maxDistance) const {
  return prepared_ && preparedGeneration_ == world_.impl_->queryGeneration && maxDistance <= radius_ &&
         (!sector_ || glm::dot(dir, axis_) >= cosAccept_);
}

bool SectorRayCaster::raycast(const Vec3& direction, float maxDistance, RaycastHit* hit) {
  Vec3 dir;
  if (!unitDirection(direction, dir) || !(maxDistance > 0.0f)) return false;
  if (!covers(dir, maxDistance)) return fallback(direction, maxDistance, hit);
  ++stats_.rays;
  Nearest best{nullptr, maxDistance, Vec3(0.0f)};
  // The usual fan: horizontal rays among upright boxes, where two axes of each box are enough.
  if (dir.y == 0.0f && uprightBoxesOnly_) {
    castFlat(dir, maxDistance, best);
  } else {
    castAny(dir, maxDistance, best);
  }
  if (!best.candidate) return false;
  if (hit) {
    const ColliderRecord& c = *best.candidate->collider;
    hit->point = origin_ + dir * best.distance;
    hit->normal = c.worldRotation * best.normal;
    hit->distance = best.distance;
    hit->collider = c.collider;
    hit->object = &c.collider->object();
  }
  return true;
}

namespace {
// Equal distances go to the collider that joined the world first, as in the world's query.
template <class C>
bool closer(float distance, const C& k, float bestDistance, const C* best) {
  return !best || distance < bestDistance || (distance == bestDistance && k.serial < best->serial);
}
}  // namespace

void SectorRayCaster::castFlat(const Vec3& dir, float maxDistance, Nearest& best) const {
  const Vec2 level(dir.x, dir.z);
  for (const Candidate& k : candidates_) {
    if (k.nearest > best.distance) break;
    // The ray's height in the box's frame is exactly zero, as the full product would give; the
    // world's box test then asks only whether the origin lies within the box's height.
    if (k.outsideSlab & 2u) continue;
    // Boxes off the ray's bearing are passed over; a fan's rays find the same ones in a row.
    if (!k.anyLevelDirection && (turn(k.levelLow, level) < 0.0f || turn(level, k.levelHigh) < 0.0f)) continue;
    const glm::mat3& m = k.toLocal;
    const float dx = m[0][0] * dir.x + m[2][0] * dir.z;
    const float dz = m[0][2] * dir.x + m[2][2] * dir.z;
    if (std::abs(dx) < 1e-12f || std::abs(dz) < 1e-12f) {
      // Parallel to a face: rare, and left to the general test.
      float distance = 0.0f;
      int axis = -1;
      if (!enterBox(Vec3(dx, 0.0f, dz), k.slabLow, k.slabHigh, k.outsideSlab, maxDistance, distance, axis))
        continue;
      if (!closer(distance, k, best.distance, best.candidate)) continue;
      best.candidate = &k;
      best.distance = distance;
      best.normal = Vec3(0.0f);
      best.normal[axis] = (axis == 0 ? dx : dz) > 0.0f ? -1.0f : 1.0f;
      continue;
    }
    // The world's box test (QueryShape) step for step on the two other axes, in its order.
    const float invX = 1.0f / dx;
    const float invZ = 1.0f / dz;
    const float ax = k.slabLow.x * invX, bx = k.slabHigh.x * invX;
    const float az = k.slabLow.z * invZ, bz = k.slabHigh.z * invZ;
    const float enterX = ax > bx ? bx : ax, exitX = ax > bx ? ax : bx;
    const float enterZ = az > bz ? bz : az, exitZ = az > bz ? az : bz;
    const bool zEnters = enterZ > enterX;
    const float tEnter = zEnters ? enterZ : enterX;
    const float tExit = std::min(exitX, exitZ);
    if (tEnter > tExit || tEnter < 0.0f || !(tEnter <= maxDistance)) continue;
    if (!closer(tEnter, k, best.distance, best.candidate)) continue;
    best.candidate = &k;
    best.distance = tEnter;
    best.normal = Vec3(0.0f);
    best.normal[zEnters ? 2 : 0] = (zEnters ? dz : dx) > 0.0f ? -1.0f : 1.0f;
  }
}

void SectorRayCaster::castAny(const Vec3& dir, float maxDistance, Nearest& best) const {
  for (const Candidate& k : candidates_) {
    if (k.nearest > best.distance) break;
    const float along = glm::dot(k.center, dir);
    if (along + k.radius < 0.0f || along - k.radius > best.distance) continue;
    if (k.centerLength2 - along * along > k.radius2) continue;
    float distance = 0.0f;
    Vec3 normal(0.0f);
    if (k.test == Candidate::Test::Box) {
      const Vec3 d = k.toLocal * dir;
      int axis = -1;
      if (!enterBox(d, k.slabLow, k.slabHigh, k.outsideSlab, maxDistance, distance, axis)) continue;
      normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    } else if (!k.collider->query.raycast(k.localOrigin, k.toLocal * dir, maxDistance, distance, normal)) {
      continue;
    }
    if (!closer(distance, k, best.distance, best.candidate)) continue;
    best.candidate = &k;
    best.distance = distance;
    best.normal = normal;
  }
}

bool SectorRayCaster::fallback(const Vec3& direction, float maxDistance, RaycastHit* hit) {
  ++stats_.fallbacks;
  return world_.raycast(origin_, direction, maxDistance, layerMask_, hit, triggers_);
}

}  // namespace engine
