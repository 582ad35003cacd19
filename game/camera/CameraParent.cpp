// The rig pivot's late step and the camera tour. The tour's moves run as routines on the camera
// object, so they resume once a frame after the per-frame steps, while the disabled camera
// component and the skipped rig step leave the camera to them.
#include "game/camera/CameraParent.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/camera/PanHelperScript.h"
#include "game/camera/TopDownCamera.h"

namespace game {

namespace {
constexpr int kRotateButton = 1;  // secondary
constexpr int kPanButton = 2;     // middle
constexpr float kTurnDecay = 5.0f;
constexpr float kPanFollow = 8.0f;
constexpr float kTrackingSmoothTime = 0.3f;
constexpr float kReturnSmoothTime = 30.0f;
constexpr float kArrivedDistance = 0.01f;
constexpr std::int32_t kLegsPerTour = 2;
}  // namespace

void CameraParent::describe(engine::TypeBuilder<CameraParent>& t) {
  using C = CameraParent;
  t.field("target", &C::target)
      .field("cam", &C::cam)
      .field("trackPlayer", &C::trackPlayer)
      .field("panHelper", &C::panHelper)
      .field("returning", &C::returning)
      .field("smoothTime", &C::smoothTime)
      .field("velocity", &C::velocity)
      .field("panSpeed", &C::panSpeed)
      .field("yTargetOffset", &C::yTargetOffset)
      .field("speed", &C::speed)
      .field("avgSpeed", &C::avgSpeed)
      .field("isDragging", &C::isDragging)
      .field("playerPos", &C::playerPos)
      .field("isMove", &C::isMove)
      .field("counter", &C::counter)
      .op("SetDefaultCameraPosition", &C::SetDefaultCameraPosition);
}

void CameraParent::start() {
  input_ = engine::Input::find(engine());
  const TopDownCamera* camera = cam.get();
  const engine::SceneObject* followed = target.get();
  if (!camera || !followed) return;
  object().transform().setPosition(followed->transform().position() +
                                   engine::Vec3(0.0f, camera->yTargetOffset, 0.0f));
}

void CameraParent::afterUpdate() {
  if (isMove) return;
  TopDownCamera* camera = cam.get();
  const engine::SceneObject* followed = target.get();
  if (!camera || !followed) return;
  engine::Transform& pivot = object().transform();
  const engine::Input* input = input_;
  auto pressed = [&](int b) { return input && input->getMouseButtonDown(b); };
  auto held = [&](int b) { return input && input->getMouseButton(b); };
  auto released = [&](int b) { return input && input->getMouseButtonUp(b); };
  auto axis = [&](const char* name) { return input ? input->getAxis(name) : 0.0f; };
  const float dt = engine().time().deltaTime();

  const engine::Vec3 goal =
      followed->transform().position() + engine::Vec3(0.0f, camera->yTargetOffset, 0.0f);
  // The smoothing time scales with the frame: about 0.005 s at 60 frames a second, so tracking
  // is nearly immediate, and about 0.5 s while flying back after a pan.
  if (trackPlayer)
    pivot.setPosition(engine::smoothDamp(pivot.position(), goal, velocity, smoothTime * dt, dt));

  if (camera->enableUserRotation && trackPlayer) {
    if (pressed(kRotateButton)) {
      isDragging = true;
      if (camera->hideCursorOnRotate) showCursor(false);
    }
    if (!held(kRotateButton)) {
      if (isDragging) {
        showCursor(true);
        isDragging = false;
        speed = avgSpeed;
      }
      // Let go: the turn coasts and dies away.
      speed += (engine::Vec3(0.0f) - speed) * std::clamp(dt * kTurnDecay, 0.0f, 1.0f);
    } else if (isDragging) {
      speed = engine::Vec3(-axis("Mouse X"), axis("Mouse Y"), 0.0f);
      avgSpeed += (speed - avgSpeed) * std::clamp(dt * kTurnDecay, 0.0f, 1.0f);
    }
    // Degrees per frame, without the frame time, about the pivot's own up axis (a yaw).
    const float degrees = -speed.x * camera->rotationSpeed;
    pivot.setRotation(glm::angleAxis(degrees * engine::kDegToRad, pivot.up()) * pivot.rotation());
  }

  if (!camera->panningEnabled) return;
  if (!trackPlayer) {
    if (const engine::SceneObject* proxy = panHelper.get())
      pivot.setPosition(pivot.position() + (proxy->transform().position() - pivot.position()) *
                                               std::clamp(dt * kPanFollow, 0.0f, 1.0f));
  }
  if (pressed(kPanButton)) {
    trackPlayer = false;
    if (camera->hideCursorOnPan) showCursor(false);
    if (!panHelper) createPanHelper();
  }
  if (pressed(kRotateButton)) {
    returning = true;
    trackPlayer = true;
    destroyPanHelper();
  }
  if (released(kPanButton) && camera->hideCursorOnPan) showCursor(true);
  if (returning) {
    smoothTime = kReturnSmoothTime;
    const engine::Vec3 home = followed->transform().position() + engine::Vec3(0.0f, yTargetOffset, 0.0f);
    if (glm::distance(pivot.position(), home) < kArrivedDistance) returning = false;
  } else {
    smoothTime = kTrackingSmoothTime;
  }
}

void CameraParent::SetDefaultCameraPosition(engine::SceneObject* marker) {
  TopDownCamera* camera = cam.get();
  if (!camera || !marker) {
    engine().log().warning("CameraParent on '" + object().path() + "': a tour needs the camera and a marker");
    return;
  }
  camera->setEnabled(false);
  isMove = true;
  camera->startRoutine(LerpPosition(marker->transform().position()));
  camera->startRoutine(LerpRotation(marker->transform().rotation()));
}

// The moves run on the camera object, which dies with the pivot above it; a pivot component
// removed on its own ends them at the next resume.
engine::Routine CameraParent::LerpPosition(engine::Vec3 goal) {
  const engine::Ref<CameraParent> self = this;
  engine::Transform& moved = cam->object().transform();
  const engine::Vec3 from = moved.position();
  float elapsed = 0.0f;
  while (elapsed < kTourSeconds) {
    moved.setPosition(from + (goal - from) * std::clamp(elapsed / kTourSeconds, 0.0f, 1.0f));
    elapsed += engine().time().deltaTime();
    co_await engine::NextFrame{};
    if (!self) co_return;
  }
  moved.setPosition(goal);
}

engine::Routine CameraParent::LerpRotation(engine::Quat goal) {
  const engine::Ref<CameraParent> self = this;
  engine::Transform& turned = cam->object().transform();
  const engine::Quat from = turned.rotation();
  float elapsed = 0.0f;
  while (elapsed < kTourSeconds) {
    turned.setRotation(engine::nlerp(from, goal, elapsed / kTourSeconds));
    elapsed += engine().time().deltaTime();
    co_await engine::NextFrame{};
    if (!self) co_return;
  }
  turned.setRotation(goal);
  // Legs of overlapping tours count together: the rig hands back after two in all.
  ++counter;
  if (counter > kLegsPerTour) {
    counter = 1;
    isMove = false;
    if (TopDownCamera* camera = cam.get()) camera->setEnabled(true);
    co_return;
  }
  co_await engine::WaitSeconds{kTourSeconds};
  if (!self) co_return;
  SetDefaultCameraPosition(playerPos.get());
}

void CameraParent::showCursor(bool visible) {
  if (engine::Input* input = engine::Input::find(engine())) input->setCursorVisible(visible);
}

void CameraParent::createPanHelper() {
  const TopDownCamera* camera = cam.get();
  engine::SceneObject& proxy = engine().createObject(object().scene(), "PanHelper");
  proxy.transform().setPosition(object().transform().position());
  auto& script = proxy.addComponent<PanHelperScript>();
  script.cam = camera ? camera->object().getComponent<engine::Camera>() : nullptr;
  script.rotY = object().transform().eulerAngles().y;
  script.dragSpeed = panSpeed;
  panHelper = &proxy;
}

void CameraParent::destroyPanHelper() {
  if (engine::SceneObject* proxy = panHelper.get()) engine().destroy(*proxy);
  panHelper.reset();
}

}  // namespace game
