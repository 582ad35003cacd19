// A perspective camera on its object's transform. The world is left-handed as shown: looking
// along +Z with +Y up, +X is to the right of the screen.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

class Camera : public Component {
 public:
  static constexpr const char* kTypeName = "Camera";
  static void describe(TypeBuilder<Camera>& t);

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearPlane = 0.3f;
  float farPlane = 1000.0f;
  Color clearColor{0.55f, 0.78f, 0.93f, 1.0f};
  // Of several cameras the one with the highest priority draws (ties: the first enabled).
  int priority = 0;

  // The camera that draws: the active and enabled one with the highest priority; nullptr when
  // there is none.
  static Camera* current(Engine& engine);

  // World to the GL eye space (which looks along -Z): the object's inverse pose, Z mirrored.
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspect) const;
  // World point to screen pixels (origin bottom left) and depth along the view in z.
  Vec3 worldToScreen(const Vec3& world, Vec2 screenSize) const;
  // The ray from the camera through a pixel (origin bottom left).
  Ray rayThroughPixel(Vec2 pixel, Vec2 screenSize) const;
  // Where the camera draws, in screen pixels: (left, bottom, width, height). It covers the whole
  // screen: the engine's Screen, or the default phone profile's when none is installed.
  Vec4 pixelRect() const;
  // Screen pixels to this camera's viewport, (x - left) / width and (y - bottom) / height, so the
  // drawn area runs 0..1 on both axes; z is kept.
  Vec3 screenToViewportPoint(const Vec3& screen) const;

  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
