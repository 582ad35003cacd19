// The player's walk. It moves the transform itself; the body on the same object (with character
// motion) turns those moves into velocity, so walls still stop the player.
#include "game/player/PlayerController.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace game {

namespace {
// A stick this close to its centre is at rest.
constexpr float kDeadLength = 0.00001f;
constexpr float kTurnEpsilonSq = 1e-10f;
}  // namespace

void PlayerController::describe(engine::TypeBuilder<PlayerController>& t) {
  t.field("speed", &PlayerController::speed)
      .field("rotationSpeed", &PlayerController::rotationSpeed)
      .field("anim", &PlayerController::anim);
}

void PlayerController::start() {
  input_ = engine::Input::find(engine());
  anim = object().getComponent<engine::AnimationController>();
  if (!anim)
    engine().log().warning("PlayerController on '" + object().path() +
                           "': no AnimationController on the object; the walk is not animated");
}

void PlayerController::physicsUpdate() {
  const engine::Input* input = input_;
  const float h = input ? input->getAxis("Horizontal") : 0.0f;
  const float v = input ? input->getAxis("Vertical") : 0.0f;

  engine::Vec3 d(h, 0.0f, v);
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  d = length > kDeadLength ? d / length : engine::Vec3(0.0f);

  const float dt = engine().time().deltaTime();
  engine::Transform& transform = object().transform();
  transform.translate(d * speed * dt);

  // The length of d is 1 while walking and 0 at rest, so this is the walking speed or 0.
  if (engine::AnimationController* controller = anim.get())
    controller->setFloat("speed", glm::length(d) * speed);

  if (glm::dot(d, d) >= kTurnEpsilonSq) {
    const engine::Quat goal = engine::lookRotation(d, engine::Vec3(0.0f, 1.0f, 0.0f));
    transform.setRotation(engine::rotateTowards(transform.rotation(), goal, rotationSpeed * dt));
  }
}

}  // namespace game
