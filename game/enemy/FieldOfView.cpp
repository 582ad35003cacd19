// The flat cone. Angles stay in single precision with the game's own degree factors, so the rim
// lands where the design's numbers say.
#include "game/enemy/FieldOfView.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace {
constexpr float kStartFov = 90.0f;
constexpr float kStartViewDistance = 6.0f;
constexpr float kBoundsSize = 1000.0f;
}  // namespace

void FieldOfView::describe(engine::TypeBuilder<FieldOfView>& t) {
  using C = FieldOfView;
  t.field("layerMask", &C::layerMask)
      .field("fov", &C::fov)
      .field("viewDistance", &C::viewDistance)
      .field("startingAngle", &C::startingAngle)
      .op("SetFoV", &C::SetFoV)
      .op("SetViewDistance", &C::SetViewDistance);
}

void FieldOfView::start() {
  world_ = engine::Physics2DWorld::find(engine());
  mesh = std::make_shared<engine::Mesh>("Field Of View");
  if (auto* holder = object().getComponent<engine::MeshRenderer>()) {
    holder->mesh = mesh;
  } else {
    engine().log().warning("FieldOfView on '" + object().path() + "': no MeshRenderer to show the cone");
  }
  fov = kStartFov;
  viewDistance = kStartViewDistance;
  origin = engine::Vec3(0.0f);
  // The volume has no shape of its own yet: what touching the cone should mean is still open.
  auto& volume = object().addComponent<engine::MeshCollider>();
  volume.setConvex(true);
  volume.setTrigger(true);
}

void FieldOfView::afterUpdate() {
  if (!mesh) return;
  const float angleIncrease = fov / static_cast<float>(kRayCount - 1);
  float angle = startingAngle;
  // No 2D world: no 2D collider has ever gone live, so every ray runs its full length. The first
  // collider to go live installs it, so it is looked for again only while it is missing.
  if (!world_) world_ = engine::Physics2DWorld::find(engine());
  engine::Physics2DWorld* world = world_;
  vertices_[0] = origin;
  int triangleIndex = 0;
  for (int i = 0; i < kRayCount; ++i) {
    const engine::Vec3 direction = GetVectorFromAngle(angle);
    engine::RaycastHit2D hit;
    engine::Vec3 vertex;
    const auto ray = static_cast<std::size_t>(i);
    if (world &&
        world->raycast({origin.x, origin.y}, {direction.x, direction.y}, viewDistance, layerMask, &hit)) {
      vertex = engine::Vec3(hit.point, 0.0f);
      // The name of what a ray meets is logged when the ray comes to meet it, not again every
      // frame it stays on it (one line per ray per frame drowned the log).
      if (lastHit_[ray] != hit.object) {
        lastHit_[ray] = hit.object;
        engine().log().info(hit.object->name());
      }
    } else {
      vertex = origin + direction * viewDistance;
      lastHit_[ray] = nullptr;
    }
    vertices_[ray + 1] = vertex;
    if (i > 0) {
      triangles_[static_cast<std::size_t>(triangleIndex) + 0] = 0;
      triangles_[static_cast<std::size_t>(triangleIndex) + 1] = i;
      triangles_[static_cast<std::size_t>(triangleIndex) + 2] = i + 1;
      triangleIndex += 3;
    }
    angle -= angleIncrease;
  }
  mesh->setVertices(vertices_);
  mesh->setUVs(uv_);
  mesh->setTriangles(std::span<const int>(triangles_));
  mesh->setBounds({origin, engine::Vec3(kBoundsSize)});
}

void FieldOfView::onTriggerEnter(engine::SceneObject& other) {
  // The cone tells the player from other visitors; what his touch should cause is for a level
  // to decide, so for now nothing follows from it.
  [[maybe_unused]] const bool isPlayer = other.compareTag("Player");
}

void FieldOfView::SetOrigin(engine::Vec3 newOrigin) {
  origin = newOrigin;
}

void FieldOfView::SetAimDirection(engine::Vec3 aimDirection) {
  startingAngle = GetAngleFromVectorFloat(aimDirection) + fov * 0.5f;
}

void FieldOfView::SetFoV(float newFov) {
  fov = newFov;
}

void FieldOfView::SetViewDistance(float newViewDistance) {
  viewDistance = newViewDistance;
}

engine::Vec3 FieldOfView::GetVectorFromAngle(float angle) {
  const float radians = angle * engine::kDegToRad;
  return {std::cos(radians), std::sin(radians), 0.0f};
}

float FieldOfView::GetAngleFromVectorFloat(engine::Vec3 dir) {
  // A zero direction has no angle; it reads as 0, as its normalised form is the zero vector.
  const float length = glm::length(dir);
  dir = length > 1e-5f ? dir / length : engine::Vec3(0.0f);
  float n = std::atan2(dir.y, dir.x) * engine::kRadToDeg;
  if (n < 0.0f) n += 360.0f;
  return n;
}

}  // namespace game
