// A flat cone of vision in the X-Y plane: a fan of 51 rays of the 2D world swept clockwise over
// `fov` degrees from `startingAngle`, each cut short by the first 2D collider on `layerMask`,
// rebuilt as a mesh after all movement every frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Mesh.h"

namespace engine {
class Physics2DWorld;
}  // namespace engine

namespace game {

class FieldOfView : public engine::Component {
 public:
  static constexpr const char* kTypeName = "FieldOfView";
  static void describe(engine::TypeBuilder<FieldOfView>& t);

  static constexpr int kRayCount = 51;
  static constexpr int kVertexCount = kRayCount + 1;
  static constexpr int kIndexCount = (kRayCount - 1) * 3;

  void start() override;
  void afterUpdate() override;
  // The cone's own trigger volume only recognises the player; nothing follows from it.
  void onTriggerEnter(engine::SceneObject& other) override;

  void SetOrigin(engine::Vec3 origin);
  // Centres the cone on the aim: the first ray turns fov / 2 counter-clockwise from it.
  void SetAimDirection(engine::Vec3 aimDirection);
  void SetFoV(float fov);
  void SetViewDistance(float viewDistance);

  // (cos, sin, 0) of an angle in degrees; 0 is +X, 90 is +Y.
  static engine::Vec3 GetVectorFromAngle(float angle);
  // The angle of a direction in the X-Y plane, degrees from +X counter-clockwise, 0 up to 360.
  static float GetAngleFromVectorFloat(engine::Vec3 dir);

 private:
  friend class FieldOfViewProbe;

  std::uint32_t layerMask = 0;
  std::shared_ptr<engine::Mesh> mesh;
  float fov = 90.0f;
  float viewDistance = 6.0f;
  engine::Vec3 origin{0.0f};
  float startingAngle = 0.0f;

  // The same counts every frame, so the arrays are built in place.
  std::array<engine::Vec3, kVertexCount> vertices_{};
  std::array<engine::Vec2, kVertexCount> uv_{};
  std::array<int, kIndexCount> triangles_{};
  // Found at start and kept: every frame casts rays in it.
  engine::Physics2DWorld* world_ = nullptr;
  // What each ray met in the last rebuild, compared by address only (never followed).
  std::array<const engine::SceneObject*, kRayCount> lastHit_{};
};

}  // namespace game
