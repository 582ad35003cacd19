// Canvas scaling: the log-space blend keeps a layout's proportions when the screen's aspect
// differs from the reference (a tall phone against a 16:9 reference).
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::scaleFactor(Vec2 screenPixels) const {
  const float refW = std::max(designSize.x, 1.0f), refH = std::max(designSize.y, 1.0f);
  const float logW = std::log2(std::max(screenPixels.x, 1.0f) / refW);
  const float logH = std::log2(std::max(screenPixels.y, 1.0f) / refH);
  const float match = std::clamp(widthHeightBlend, 0.0f, 1.0f);
  return std::exp2(logW + (logH - logW) * match);
}

}  // namespace engine
