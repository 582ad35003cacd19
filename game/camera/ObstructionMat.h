// One material of a tracked obstruction and the alpha it had when the obstruction was first
// tracked, so fading back in ends on exactly that alpha.
#pragma once

#include <memory>

#include "engine/render/Material.h"

namespace game {

struct ObstructionMat {
  std::shared_ptr<engine::Material> mat;  // one renderer's own instance
  float initialAlpha = 1.0f;
};

}  // namespace game
