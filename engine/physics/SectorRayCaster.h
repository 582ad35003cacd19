// Many rays from one point in one frame (a view cone's fan): the colliders they can meet are
// gathered once, and each ray is then tested against those few alone.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace physics {
struct ColliderRecord;
struct ObjectRecord;
}  // namespace physics

// Usage, once per frame: prepare(origin, radius, layerMask[, axis, halfAngle]), then any number
// of raycast(direction, maxDistance, hit). Every ray gets the answer that
// PhysicsWorld::raycast(origin, direction, maxDistance, layerMask, hit, triggers) gives for the
// world as it stood at prepare(): the same collider, distance, point and normal, and the same
// trigger rule. Rays the preparation does not cover (longer than the radius, outside the cone) are
// handed to PhysicsWorld::raycast itself, and so is every ray after the world added, removed or
// rebuilt a collider or moved a static one, so a prepared caster never reads a collider that is
// gone. Where bodies stand is read at prepare(): prepare again after a physics step.
//
// Which static colliders lie near the origin is remembered across frames while none of them
// changes and the origin stays near where it was, so a still or slowly walking caster does not
// search the world every frame. Colliders on bodies are looked at in every prepare(). Steady use
// allocates nothing.
class SectorRayCaster {
 public:
  explicit SectorRayCaster(PhysicsWorld& world);

  // Rays from `origin` of at most `radius`, against `layerMask`. A non-finite origin or a radius
  // that is not positive prepares nothing (every ray is then answered by the world).
  void prepare(const Vec3& origin, float radius, std::uint32_t layerMask,
               QueryTriggers triggers = QueryTriggers::Collide);
  // The same, for rays within `halfAngleDegrees` of `axis` only (a cone with its apex at the
  // origin); colliders wholly outside it are left out. From 179 degrees on, the cone is the sphere.
  void prepare(const Vec3& origin, float radius, std::uint32_t layerMask, const Vec3& axis,
               float halfAngleDegrees, QueryTriggers triggers = QueryTriggers::Collide);

  // The closest collider along the ray from the prepared origin (see above). `direction` need not
  // be unit length; a zero or non-finite one hits nothing. Fills `hit` when given and the ray hits.
  bool raycast(const Vec3& direction, float maxDistance, RaycastHit* hit = nullptr);

  const Vec3& origin() const { return origin_; }
  // Colliders the last prepare() kept for its rays.
  std::size_t candidateCount() const { return candidates_.size(); }

  // What the rays cost, for benchmarks: rays answered here, rays handed to the world, and times
  // the static colliders near the origin were searched anew.
  struct Stats {
    std::uint64_t rays = 0;
    std::uint64_t fallbacks = 0;
    std::uint64_t gathers = 0;
  };
  const Stats& stats() const { return stats_; }

 private:
  // A collider the prepared rays may meet, with what depends on the origin alone worked out.
  struct Candidate {
    Vec3 center;   // of a sphere holding the collider, relative to the origin
    float radius;  // of that sphere, with a little room for rounding
    float radius2;
    float centerLength2;
    float nearest;  // no hit can be closer than this
    enum class Test : std::uint8_t { Box, Shape } test;
    // Boxes turned about the vertical only: a level ray stays level in their frame.
    bool upright;
    // Boxes: whether the origin lies outside the box's slab on each of its axes (a bit each), and
    // where the faces lie from the origin along those axes.
    unsigned outsideSlab;
    Vec3 slabLow, slabHigh;
    // Upright boxes: the level directions (x, z) between which a ray can meet the box, unless the
    // origin stands within the circle around its footprint.
    bool anyLevelDirection;
    Vec2 levelLow, levelHigh;
    glm::mat3 toLocal;  // world to the collider's frame
    Vec3 localOrigin;   // the origin in that frame
    std::uint64_t serial;
    const physics::ColliderRecord* collider;
  };
  struct Near {
    const physics::ColliderRecord* collider;
    float radius;  // bounding sphere around the collider's centre
  };

  struct Nearest {
    const Candidate* candidate;
    float distance;
    Vec3 normal;  // in the collider's frame
  };

  void refreshNear(const Vec3& origin, float radius);
  void consider(const physics::ColliderRecord& c, float boundingRadius);
  static void levelWedge(Candidate& k, const Vec3& halfExtents);
  bool fallback(const Vec3& direction, float maxDistance, RaycastHit* hit);
  bool covers(const Vec3& dir, float maxDistance) const;
  void castFlat(const Vec3& dir, float maxDistance, Nearest& best) const;
  void castAny(const Vec3& dir, float maxDistance, Nearest& best) const;

  PhysicsWorld& world_;

  // The prepared rays.
  bool prepared_ = false;
  std::uint64_t preparedGeneration_ = 0;
  Vec3 origin_{0.0f};
  float radius_ = 0.0f;
  std::uint32_t layerMask_ = 0;
  QueryTriggers triggers_ = QueryTriggers::Collide;
  bool sector_ = false;
  Vec3 axis_{0.0f, 0.0f, 1.0f};
  float halfAngle_ = -1.0f;  // radians
  float keepCos_ = -1.0f;    // colliders wholly beyond this angle from the axis are left out
  float keepSin_ = 0.0f;
  float cosAccept_ = -1.0f;  // rays with a smaller cosine to the axis go to the world
  std::vector<Candidate> candidates_;
  bool uprightBoxesOnly_ = true;

  // Static colliders near `nearOrigin_`, whatever their layer, and the objects with bodies,
  // valid for one generation of the world's static colliders.
  bool nearValid_ = false;
  std::uint64_t nearGeneration_ = 0;
  Vec3 nearOrigin_{0.0f};
  float nearReach_ = 0.0f;
  std::vector<Near> near_;
  std::vector<const physics::ObjectRecord*> bodies_;
  std::size_t bodyColliders_ = 0;

  Stats stats_;
};

}  // namespace engine
