// The on-screen joystick: a finger pressed inside its area and dragged deflects it by the drag
// over its radius; it follows that finger alone until it lifts, whatever other fingers do. While its object
// is active it sets the "Horizontal" and "Vertical" axes in every input step; once deactivated the device's
// own axes of those names return.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Subscription.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Input;

class Joystick : public Component {
 public:
  static constexpr const char* kTypeName = "Joystick";
  static void describe(TypeBuilder<Joystick>& t);

  // Where a press starts a drag, in screen pixels from the bottom left: (x, y, width, height).
  // A width or height of 0 or less means the whole screen.
  Vec4 area{0.0f};
  float radius = 100.0f;  // pixels of drag for full deflection
  // Floating: the stick's centre is where the finger went down. Fixed: it is `center`.
  bool floating = true;
  Vec2 center{0.0f};
  float deadZone = 0.0f;  // deflections shorter than this (0..1) read 0
  // Written by the joystick, for dumps: the deflection it reports (length at most 1) and
  // whether a finger is on it.
  Vec2 value{0.0f};
  bool dragging = false;

  // Scripted deflection for headless runs and tests: reported (clamped like a drag) until
  // endScript(), whatever the pointer does.
  void script(Vec2 deflection);
  void endScript();
  bool scripted() const { return scripted_; }
  // The stick's centre while a finger drags it (screen pixels), for drawing it.
  Vec2 origin() const { return origin_; }
  // The id of the pointer dragging it (Input's touch ids), while dragging.
  int finger() const { return finger_; }
  // Stops a drag by this pointer (a press that landed on a control is the control's).
  void letGo(int pointer);

  void onEnable() override;
  void onDisable() override;

 private:
  void refresh(Input& input);
  bool inArea(Vec2 point) const;
  static Vec2 clampDeflection(Vec2 v);

  Input* input_ = nullptr;
  Subscription listener_;
  Vec2 origin_{0.0f};
  int finger_ = 0;
  Vec2 script_{0.0f};
  bool scripted_ = false;
};

}  // namespace engine
