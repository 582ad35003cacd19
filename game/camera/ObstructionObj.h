// An object that stood between the top-down camera and its pivot: its materials, whether it is
// fading out or back in, and how far.
#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "game/camera/ObstructionMat.h"

namespace game {

struct ObstructionObj {
  engine::Ref<engine::SceneObject> obj;  // not owned
  // Every material of every renderer on the object and its active children.
  std::vector<ObstructionMat> materials;
  bool activateFade = true;  // crossed by the last scan: fade out; otherwise fade back in
  float tValue = 1.0f;       // 1: the initial alpha; 0: the camera's targetFadeAlpha
};

}  // namespace game
