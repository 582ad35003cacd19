// Slider values and the rectangles that show them.
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Keeps a number between two limits and shows it by moving the anchors of the fill and knob
// rectangles. awake() and setValue() both clamp, round if asked, and call placeRects(), but only
// setValue() runs the event list.
void Slider::describe(TypeBuilder<Slider>& t) {
  t.field("minimum", &Slider::minimum)
      .field("maximum", &Slider::maximum)
      .field("wholeSteps", &Slider::wholeSteps)
      .field("interactable", &Slider::interactable)
      .field("value", &Slider::value_)
      .field("fillBar", &Slider::fillBar)
      .field("knob", &Slider::knob)
      .field("trackColor", &Slider::trackColor)
      .field("fillColor", &Slider::fillColor)
      .field("knobColor", &Slider::knobColor)
      .field("onChange", &Slider::onChange)
      .op("setValue", &Slider::setValue);
}

void Slider::awake() {
  // A scene may hold any number; bring it into range without calling anyone.
  const float lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
  value_ = std::isnan(value_) ? lo : std::clamp(value_, lo, hi);
  if (wholeSteps) value_ = std::round(value_);
  placeRects();
}

void Slider::setValue(float v) {
  const float lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
  float clamped = std::isnan(v) ? lo : std::clamp(v, lo, hi);
  if (wholeSteps) clamped = std::round(clamped);
  // An unchanged value ends here, so a listener that sets the same value again does not recurse.
  if (clamped == value_) return;
  value_ = clamped;
  placeRects();
  // Comes last, so listeners see the new value and the moved rectangles.
  onChange.invoke();
}

float Slider::fraction() const {
  const float span = maximum - minimum;
  // A zero span would divide by zero. Reversed limits work: minimum 10, maximum 0, value 2.5 gives
  // -7.5 / -10 = 0.75.
  return span == 0.0f ? 0.0f : std::clamp((value_ - minimum) / span, 0.0f, 1.0f);
}

void Slider::placeRects() {
  const float t = fraction();
  if (fillBar) fillBar->anchorMax.x = t;
  if (knob) {
    knob->anchorMin.x = t;
    knob->anchorMax.x = t;
  }
}

}  // namespace engine
