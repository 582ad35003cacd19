// Pan drags. The proxy is turned to the view's yaw, so moving it in its own axes moves the view's
// goal across the screen the way the pointer went.
#include "game/camera/PanHelperScript.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace game {

namespace {
constexpr int kPanButton = 2;  // middle

engine::Vec3 pointer(const engine::Input* input) {
  return input ? engine::Vec3(input->pointerPosition(), 0.0f) : engine::Vec3(0.0f);
}
}  // namespace

void PanHelperScript::describe(engine::TypeBuilder<PanHelperScript>& t) {
  using C = PanHelperScript;
  t.field("dragOrigin", &C::dragOrigin)
      .field("dis", &C::dis)
      .field("dragSpeed", &C::dragSpeed)
      .field("rotY", &C::rotY)
      .field("cam", &C::cam);
}

void PanHelperScript::start() {
  input_ = engine::Input::find(engine());
  dragOrigin = pointer(input_);
  engine::Transform& t = object().transform();
  t.setRotation(t.rotation() * engine::quatFromEuler({0.0f, rotY, 0.0f}));
}

void PanHelperScript::update() {
  const engine::Input* input = input_;
  if (!input) return;
  if (input->getMouseButtonDown(kPanButton)) dragOrigin = pointer(input);
  if (!input->getMouseButton(kPanButton)) return;
  const engine::Vec3 now = pointer(input);
  const engine::Camera* lens = cam.get();
  const engine::Vec3 d = lens ? lens->screenToViewportPoint(now - dragOrigin) : engine::Vec3(0.0f);
  dis = glm::distance(now, dragOrigin);
  if (dis != 0.0f) {
    engine::Transform& t = object().transform();
    // Dragging right moves the goal left: the ground goes with the pointer.
    t.setPosition(t.position() + t.rotation() * engine::Vec3(-d.x * dragSpeed, 0.0f, -d.y * dragSpeed));
  }
  dragOrigin = now;
}

}  // namespace game
