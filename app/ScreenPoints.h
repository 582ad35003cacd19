// Points to pixels for what the app paints itself (the ads, the store notice): a phone's short side
// is 360 points, so a turned phone keeps the same density and a banner stays a banner's height.
#pragma once

#include <algorithm>

#include "engine/core/Math.h"

namespace app {

inline float pointScale(engine::Vec2 screen) {
  return std::min(screen.x, screen.y) / 360.0f;
}

}  // namespace app
