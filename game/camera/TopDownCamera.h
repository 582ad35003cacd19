// The camera of the top-down rig: sits at a fixed height and depth behind the rig pivot looking
// at it, zooms its field of view on the scroll wheel, fades out what hides the pivot and starts
// the pivot's shake on the key P.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/camera/ObstructionObj.h"

namespace engine {
class Input;
class PhysicsWorld;
}  // namespace engine

namespace game {

class CameraParent;

class TopDownCamera : public engine::Component {
 public:
  static constexpr const char* kTypeName = "TopDownCamera";
  static void describe(engine::TypeBuilder<TopDownCamera>& t);

  engine::Ref<engine::SceneObject> target;  // copied to the rig at creation; never faded
  float height = 0.0f;                      // above the pivot, in its local axes
  float depth = 0.0f;                       // behind the pivot (its local -Z)
  float yTargetOffset = 0.0f;               // the pivot's height above the target
  float yRotOffset = 0.0f;                  // the rig's first yaw, degrees
  bool enableUserRotation = true;
  float rotationSpeed = 5.0f;  // degrees per frame per unit of drag
  bool hideCursorOnRotate = true;
  bool zoomEnabled = true;
  float zoomMin = 3.0f;  // field of view, degrees
  float zoomMax = 10.0f;
  float zoomSpeed = 1.0f;  // share of the way to the zoom target per second
  bool panningEnabled = true;
  float panSpeed = 15.0f;
  bool hideCursorOnPan = true;
  bool fadeOutObstructions = true;
  float fadeSpeed = 3.0f;  // tValue per second
  float targetFadeAlpha = 0.1f;
  float intensity = 5.0f;  // shake strength, world units
  float zoomIncrement = 0.0f;
  float targetZoom = 0.0f;
  engine::Ref<CameraParent> controller;  // the rig pivot; set in the scene

  std::vector<ObstructionObj> obstructiveObjects;
  std::vector<engine::Ref<engine::SceneObject>> hitObjects;  // crossed by the latest scan

  void awake() override;
  void start() override;
  void afterUpdate() override;

  // Asks the pivot's ScreenShake for a shake in the next frame's per-frame step.
  void ShakeScreen();

 private:
  void fadeObstructions();
  void scanObstructions();
  // Resolved at start: both are used every frame.
  const engine::Input* input_ = nullptr;
  engine::PhysicsWorld* world_ = nullptr;
  ObstructionObj track(engine::SceneObject& o) const;

  engine::Ref<engine::Camera> lens_;
  // Hits of one scan; the ray rarely crosses more than a few walls.
  std::array<engine::RaycastHit, 32> hits_{};
};

}  // namespace game
