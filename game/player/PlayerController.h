// Walks the player character across the floor from the joystick's two axes, every physics step,
// and turns it toward its walking direction at a bounded rate.
#pragma once

#include "engine/anim/AnimationController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Input;
}  // namespace engine

namespace game {

class PlayerController : public engine::Component {
 public:
  static constexpr const char* kTypeName = "PlayerController";
  static void describe(engine::TypeBuilder<PlayerController>& t);

  float speed = 0.0f;          // world units per second, whatever the stick's deflection
  float rotationSpeed = 0.0f;  // largest turn, degrees per second
  engine::Ref<engine::AnimationController> anim;

  void start() override;
  void physicsUpdate() override;

 private:
  const engine::Input* input_ = nullptr;  // resolved at start: it is read every physics step
};

}  // namespace game
