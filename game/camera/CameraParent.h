// The pivot of the top-down rig: tracks its target from a height, turns while the secondary
// pointer button drags, pans with the middle button through a proxy object and flies back, and
// runs the scripted camera tour.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Input;
}  // namespace engine

namespace game {

class TopDownCamera;

class CameraParent : public engine::Component {
 public:
  static constexpr const char* kTypeName = "CameraParent";
  static void describe(engine::TypeBuilder<CameraParent>& t);

  engine::Ref<engine::SceneObject> target;     // from the camera
  engine::Ref<TopDownCamera> cam;              // from the camera
  bool trackPlayer = true;                     // false while panning
  engine::Ref<engine::SceneObject> panHelper;  // the pan proxy while one exists; the rig owns it
  bool returning = false;
  float smoothTime = 0.3f;  // times the frame time is the tracking's smoothing time; 30 while returning
  engine::Vec3 velocity{0.0f};
  float panSpeed = 0.0f;       // from the camera
  float yTargetOffset = 0.0f;  // from the camera; used by the return test
  engine::Vec3 speed{0.0f};    // turn speed; x drives the turn
  engine::Vec3 avgSpeed{0.0f};
  bool isDragging = false;
  engine::Ref<engine::SceneObject> playerPos;  // where a tour's second leg goes
  bool isMove = false;                         // a tour runs; the rig's late step is skipped
  std::int32_t counter = 1;                    // finished tour legs, counted from 1

  void start() override;
  void afterUpdate() override;

  // Flies the camera to the marker, holds, flies it to `playerPos` and hands control back.
  void SetDefaultCameraPosition(engine::SceneObject* marker);

 private:
  static constexpr float kTourSeconds = 3.0f;

  engine::Routine LerpPosition(engine::Vec3 goal);
  engine::Routine LerpRotation(engine::Quat goal);
  void showCursor(bool visible);
  void createPanHelper();
  void destroyPanHelper();

  engine::Input* input_ = nullptr;  // resolved at start: the pointer is read every frame
};

}  // namespace game
