// Slider values and the rectangles that show them.
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::describe(TypeBuilder<Slider>& t) {
  t.field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("interactable", &Slider::interactable)
      .field("value", &Slider::value_)
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("trackColor", &Slider::trackColor)
      .field("fillColor", &Slider::fillColor)
      .field("handleColor", &Slider::handleColor)
      .field("onValueChanged", &Slider::onValueChanged)
      .op("setValue", &Slider::setValue);
}

void Slider::awake() {
  // A scene may hold any number; bring it into range without calling anyone.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  value_ = std::isnan(value_) ? lo : std::clamp(value_, lo, hi);
  if (wholeNumbers) value_ = std::round(value_);
  placeRects();
}

void Slider::setValue(float v) {
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  float clamped = std::isnan(v) ? lo : std::clamp(v, lo, hi);
  if (wholeNumbers) clamped = std::round(clamped);
  if (clamped == value_) return;
  value_ = clamped;
  placeRects();
  onValueChanged.invoke();
}

float Slider::normalizedValue() const {
  const float span = maxValue - minValue;
  return span == 0.0f ? 0.0f : std::clamp((value_ - minValue) / span, 0.0f, 1.0f);
}

void Slider::placeRects() {
  const float t = normalizedValue();
  if (fillRect) fillRect->anchorMax.x = t;
  if (handleRect) {
    handleRect->anchorMin.x = t;
    handleRect->anchorMax.x = t;
  }
}

}  // namespace engine
