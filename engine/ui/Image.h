// An image of the interface: sprite, tint and a fill amount for bars and radial indicators.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// How a partly filled image is cut: left to right, or clockwise round its centre.
enum class ImageFillMethod : std::uint8_t { Horizontal, Radial };

// "horizontal" or "radial" in scene files.
template <>
struct FieldCodec<ImageFillMethod> {
  static const char* typeName() { return "fill method"; }
  static void read(const Json& v, ImageFillMethod& out, LoadContext& ctx);
  static Json write(ImageFillMethod v);
};

class Image : public Component {
 public:
  static constexpr const char* kTypeName = "Image";
  static void describe(TypeBuilder<Image>& t);

  std::string sprite;  // asset name of the picture; "" draws a plain rectangle
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  ImageFillMethod fillMethod = ImageFillMethod::Horizontal;

  // Always within 0..1; setting clamps.
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float amount);

  // A scene file may hold any number; it is clamped once the image is created.
  void awake() override { setFillAmount(fillAmount_); }

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace engine
