// The 2D world: the live 2D colliders of one engine and ray casts against them in the X-Y plane.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/Math.h"

namespace engine {

class Collider2D;
class Engine;
class SceneObject;

// Whether a 2D query reports trigger colliders. By default it does.
enum class QueryTriggers2D : std::uint8_t { Collide, Ignore };

// Every layer but the one whose objects rays leave out (layer 2), as for 3D rays.
inline constexpr std::uint32_t kDefaultRaycastLayers2D = ~(1u << 2);

struct RaycastHit2D {
  Vec2 point{0.0f};
  // Unit normal of the surface at the point, facing the ray.
  Vec2 normal{0.0f};
  // From the ray's origin to the point, and as a part of the ray's length.
  float distance = 0.0f;
  float fraction = 0.0f;
  // Valid until the collider's object is destroyed.
  Collider2D* collider = nullptr;
  SceneObject* object = nullptr;
};

// Installed by the first 2D collider to go live (`install`); queries only `find` it, so a scene
// without 2D colliders has none and its rays meet nothing. It is never stepped: it only answers
// queries, bringing the colliders whose transforms or shapes changed up to date first (and
// checking none of them when nothing changed since the last query). A ray that starts inside a
// collider does not report that collider.
class Physics2DWorld {
 public:
  // Rays longer than this (an infinite one) are cut to it.
  static constexpr float kMaxRayLength = 100000.0f;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  Physics2DWorld();
  ~Physics2DWorld();
  Physics2DWorld(const Physics2DWorld&) = delete;
  Physics2DWorld& operator=(const Physics2DWorld&) = delete;

  // The engine's 2D world, installed if it has none yet. For registration, not for queries.
  static Physics2DWorld& install(Engine& engine);
  static Physics2DWorld* find(Engine& engine);

  // The nearest collider on `layerMask` (the layer of its object) along the ray within
  // `maxDistance`. `direction` need not be unit length; a zero or non-finite direction, or a
  // distance of 0 or less, hits nothing. Fills `hit` when given and the ray hits.
  bool raycast(Vec2 origin, Vec2 direction, float maxDistance = kInfinity,
               std::uint32_t layerMask = kDefaultRaycastLayers2D, RaycastHit2D* hit = nullptr,
               QueryTriggers2D triggers = QueryTriggers2D::Collide);

  // Live colliders, whether or not they have a shape.
  std::size_t colliderCount() const;

  struct Impl;

 private:
  friend class Collider2D;
  void add(Collider2D& collider);
  void remove(Collider2D& collider);
  void changed(Collider2D& collider);

  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
