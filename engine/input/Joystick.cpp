// Pointer drags to axes, in the input step. Without a finger on it the joystick passes the
// device's own axes through (keys, a pad, scripted axes), which read 0 on a touch-only phone.
#include "engine/input/Joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {

void Joystick::describe(TypeBuilder<Joystick>& t) {
  t.field("area", &Joystick::area)
      .field("radius", &Joystick::radius)
      .field("floating", &Joystick::floating)
      .field("center", &Joystick::center)
      .field("deadZone", &Joystick::deadZone)
      .field("value", &Joystick::value)
      .field("dragging", &Joystick::dragging);
}

Vec2 Joystick::clampDeflection(Vec2 v) {
  const float length = glm::length(v);
  if (length > 1.0f) v /= length;
  return glm::clamp(v, Vec2(-1.0f), Vec2(1.0f));
}

bool Joystick::inArea(Vec2 p) const {
  if (area.z <= 0.0f || area.w <= 0.0f) return true;
  return p.x >= area.x && p.x <= area.x + area.z && p.y >= area.y && p.y <= area.y + area.w;
}

void Joystick::refresh(Input& input) {
  // The stick follows the one finger that went down on it; other fingers are the buttons'.
  Vec2 pointer(0.0f);
  if (dragging) {
    const Touch* mine = input.findTouch(finger_);
    // Lifted and pressed again within a frame: a fresh drag from there.
    if (mine && mine->began && inArea(mine->position)) origin_ = floating ? mine->position : center;
    if (mine && mine->held())
      pointer = mine->position;
    else
      dragging = false;
  }
  for (std::size_t i = 0; !dragging && i < input.touchCount(); ++i) {
    const Touch& t = input.touch(i);
    if (!t.began || !t.held() || !inArea(t.position)) continue;
    dragging = true;
    finger_ = t.id;
    origin_ = floating ? t.position : center;
    pointer = t.position;
  }

  Vec2 v(0.0f);
  if (scripted_) {
    v = clampDeflection(script_);
  } else if (dragging) {
    v = radius > 0.0f ? clampDeflection((pointer - origin_) / radius) : Vec2(0.0f);
  } else {
    v = clampDeflection(Vec2(input.deviceAxis("Horizontal"), input.deviceAxis("Vertical")));
  }
  if (glm::length(v) < deadZone) v = Vec2(0.0f);
  value = v;
  input.setJoystick(true, value);
}

void Joystick::letGo(int pointer) {
  if (!dragging || finger_ != pointer) return;
  dragging = false;
  value = Vec2(0.0f);
}

void Joystick::script(Vec2 deflection) {
  scripted_ = true;
  script_ = deflection;
  if (input_) refresh(*input_);
}

void Joystick::endScript() {
  scripted_ = false;
  if (input_) refresh(*input_);
}

void Joystick::onEnable() {
  input_ = Input::find(engine());
  if (!input_) {
    engine().log().error("Joystick on '" + object().path() + "': no input service is installed");
    return;
  }
  listener_ = input_->addListener([this](Input& in) { refresh(in); });
  // A press already under way when the stick appears does not grab it.
  dragging = false;
  refresh(*input_);
}

void Joystick::onDisable() {
  dragging = false;
  value = Vec2(0.0f);
  if (!input_) return;
  listener_.reset();
  input_->setJoystick(false, {});
  input_ = nullptr;
}

}  // namespace engine
