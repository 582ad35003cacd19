// Canvas scaling: the log-space blend keeps a layout's proportions when the screen's aspect
// differs from the reference (a tall phone against a 16:9 reference), and the design's height
// always fits (a phone turned to landscape shows the whole portrait layout, smaller).
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::scaleFactor(Vec2 screenPixels) const {
  const float refW = std::max(designSize.x, 1.0f), refH = std::max(designSize.y, 1.0f);
  const float logW = std::log2(std::max(screenPixels.x, 1.0f) / refW);
  const float logH = std::log2(std::max(screenPixels.y, 1.0f) / refH);
  const float match = std::clamp(widthHeightBlend, 0.0f, 1.0f);
  // Never so large that the design's height overflows the screen: on a turned phone the blend
  // alone would push a portrait layout's top and bottom rows off the screen.
  return std::exp2(std::min(logW + (logH - logW) * match, logH));
}

}  // namespace engine
