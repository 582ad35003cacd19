// The follower's companion: drives the animation controller on the same object from the agent's
// motion, after all movement each frame: "Speed" is the agent's speed over the ground and
// "Direction" the side it moves to relative to its facing, -1 (behind, turning left) through 0
// (straight ahead) to 1 (behind, turning right); 0.5 is straight to the right.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class AnimationController;
class NavAgent;

class MovementAnimation : public Component {
 public:
  static constexpr const char* kTypeName = "MovementAnimation";
  static void describe(TypeBuilder<MovementAnimation>& t);

  std::string speedParameter = "Speed";
  std::string directionParameter = "Direction";
  float dampTime = 0.0f;  // seconds to close about two thirds of a change; 0 follows at once
  // Written by the component, for dumps: the values it last set.
  float speed = 0.0f;
  float direction = 0.0f;

  void afterUpdate() override;

 private:
  Ref<NavAgent> agent_;
  Ref<AnimationController> animator_;
  std::uint32_t warned_ = 0;
};

}  // namespace engine
