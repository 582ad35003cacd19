// Images: the fill amount clamp and the fill method's scene-file spelling.
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {

void FieldCodec<ImageFillMethod>::read(const Json& v, ImageFillMethod& out, LoadContext&) {
  if (v == "horizontal") {
    out = ImageFillMethod::Horizontal;
  } else if (v == "radial") {
    out = ImageFillMethod::Radial;
  } else {
    throw FieldError("fill method must be \"horizontal\" or \"radial\", not " + v.dump());
  }
}

Json FieldCodec<ImageFillMethod>::write(ImageFillMethod v) {
  return v == ImageFillMethod::Radial ? "radial" : "horizontal";
}

void Image::describe(TypeBuilder<Image>& t) {
  t.field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .field("fillMethod", &Image::fillMethod)
      .field("fillAmount", &Image::fillAmount_)
      .op("setFillAmount", &Image::setFillAmount);
}

void Image::setFillAmount(float amount) {
  // NaN would survive std::clamp; an empty bar is the safe reading of it.
  fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace engine
