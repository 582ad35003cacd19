// Agent motion to animation parameters, once per frame after the agents have moved.
#include "engine/nav/MovementAnimation.h"

#include <cmath>

#include "engine/anim/AnimationController.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavAgent.h"

namespace engine {

// Each frame this turns the agent's velocity into a ground speed and a signed angle to the
// object's facing, eases both toward their new values and passes them to the animator as two float
// parameters. Both component references are looked up on first use and tried again each frame
// while one is absent, with a single warning. It reads velocity that the agents' step has already
// written.
void MovementAnimation::describe(TypeBuilder<MovementAnimation>& t) {
  t.field("speedParameter", &MovementAnimation::speedParameter)
      .field("directionParameter", &MovementAnimation::directionParameter)
      .field("dampTime", &MovementAnimation::dampTime)
      .field("speed", &MovementAnimation::speed)
      .field("direction", &MovementAnimation::direction);
}

void MovementAnimation::afterUpdate() {
  if (!agent_) agent_ = object().getComponent<NavAgent>();
  if (!animator_) animator_ = object().getComponent<AnimationController>();
  if (!agent_ || !animator_) {
    if (!warned_)
      engine().log().warning("MovementAnimation on '" + object().path() + "': it needs a NavAgent and an " +
                             "AnimationController on its object");
    warned_ = 1;
    return;
  }
  const Vec3 v = agent_->velocity();
  const float groundSpeed = std::sqrt(v.x * v.x + v.z * v.z);
  float side = 0.0f;
  if (groundSpeed > 1e-3f) {
    const Vec3 f = object().transform().forward();
    const Vec3 right(f.z, 0.0f, -f.x);  // the facing turned a quarter clockwise, seen from above
    // Facing +z and moving along +x gives atan2(1, 0) / pi = 0.5.
    side = std::atan2(glm::dot(v, right), v.x * f.x + v.z * f.z) / 3.14159265f;
  }
  const float dt = engine().time().deltaTime();
  // Exponential, so damping does not depend on frame rate.
  const float blend = dampTime > 0.0f ? 1.0f - std::exp(-dt / dampTime) : 1.0f;
  speed += (groundSpeed - speed) * blend;
  direction += (side - direction) * blend;
  animator_->setFloat(speedParameter, speed);
  animator_->setFloat(directionParameter, direction);
}

}  // namespace engine
