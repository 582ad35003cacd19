// Camera matrices. Engine space is left-handed (+Z forward, +X right); GL's eye space is
// right-handed looking down -Z, so the view matrix mirrors Z. Mirroring also flips winding,
// which is why front faces are the clockwise ones.
#include "engine/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderList.h"

namespace engine {

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearPlane", &Camera::nearPlane)
      .field("farPlane", &Camera::farPlane)
      .field("clearColor", &Camera::clearColor)
      .field("priority", &Camera::priority);
}

Camera* Camera::current(Engine& engine) {
  auto* list = engine.findService<RenderList>();
  if (!list) return nullptr;
  Camera* best = nullptr;
  for (Camera* c : list->cameras)
    if (!best || c->priority > best->priority) best = c;
  return best;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = object().transform();
  // Only position and rotation: a scaled camera object must not scale the world.
  const Mat4 pose = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(pose);
}

Mat4 Camera::projectionMatrix(float aspect) const {
  const float zNear = std::max(nearPlane, 1e-4f);
  const float zFar = std::max(farPlane, zNear * 1.001f);
  return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), std::max(aspect, 1e-4f), zNear,
                          zFar);
}

Vec3 Camera::worldToScreen(const Vec3& world, Vec2 screenSize) const {
  const Vec4 eye = viewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = projectionMatrix(screenSize.x / std::max(screenSize.y, 1.0f)) * eye;
  const float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
  const Vec2 ndc(clip.x / w, clip.y / w);
  return {(ndc.x * 0.5f + 0.5f) * screenSize.x, (ndc.y * 0.5f + 0.5f) * screenSize.y, -eye.z};
}

Ray Camera::rayThroughPixel(Vec2 pixel, Vec2 screenSize) const {
  const Mat4 inv = glm::inverse(projectionMatrix(screenSize.x / std::max(screenSize.y, 1.0f)) * viewMatrix());
  const Vec2 ndc(pixel.x / std::max(screenSize.x, 1.0f) * 2.0f - 1.0f,
                 pixel.y / std::max(screenSize.y, 1.0f) * 2.0f - 1.0f);
  Vec4 nearPoint = inv * Vec4(ndc, -1.0f, 1.0f);
  Vec4 farPoint = inv * Vec4(ndc, 1.0f, 1.0f);
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  return {Vec3(nearPoint), glm::normalize(Vec3(farPoint - nearPoint))};
}

Vec4 Camera::pixelRect() const {
  if (const Screen* screen = Screen::find(engine()))
    return {0.0f, 0.0f, static_cast<float>(screen->width()), static_cast<float>(screen->height())};
  // Headless runs without a screen measure pointer moves against the phone they stand in for.
  static const DeviceProfile phone = *Screen::profile("phone");
  return {0.0f, 0.0f, static_cast<float>(phone.width), static_cast<float>(phone.height)};
}

Vec3 Camera::screenToViewportPoint(const Vec3& screen) const {
  const Vec4 rect = pixelRect();
  return {(screen.x - rect.x) / std::max(rect.z, 1.0f), (screen.y - rect.y) / std::max(rect.w, 1.0f),
          screen.z};
}

void Camera::onEnable() {
  RenderList::of(engine()).cameras.add(this);
}
void Camera::onDisable() {
  RenderList::of(engine()).cameras.remove(this);
}

}  // namespace engine
