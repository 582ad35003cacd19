// A slider: a value between a minimum and a maximum, set by dragging along its rectangle. With
// fill and handle rectangles it moves them; without, the interface draws a plain track and knob.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Slider : public Component {
 public:
  static constexpr const char* kTypeName = "Slider";
  static void describe(TypeBuilder<Slider>& t);

  float minimum = 0.0f;
  float maximum = 1.0f;
  bool wholeSteps = false;
  bool interactable = true;
  // Stretched from the left to the value (its anchor maximum follows).
  Ref<RectTransform> fillBar;
  // Anchored at the value.
  Ref<RectTransform> knob;
  Color trackColor{0.0f, 0.0f, 0.0f, 0.35f};
  Color fillColor{1.0f, 0.78f, 0.15f, 1.0f};
  Color knobColor{1.0f, 1.0f, 1.0f, 1.0f};
  // Run when a drag or setValue changes the value.
  EventList onChange;

  float value() const { return value_; }
  // Clamped to the range (rounded with wholeSteps); runs onChange when it changes.
  void setValue(float v);
  // 0..1 along the range.
  float fraction() const;
  void setFraction(float t) { setValue(minimum + (maximum - minimum) * t); }

  void awake() override;

 private:
  void placeRects();
  float value_ = 0.0f;
};

}  // namespace engine
