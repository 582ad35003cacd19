// A level model: the root of one level's subtree, with its objective, its time limit and the
// actors the enemies look up. Scene events end the level through it.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/gameplay/TimerScript.h"

namespace game {

class LevelModel_Handler : public engine::Component {
 public:
  static constexpr const char* kTypeName = "LevelModel_Handler";
  static void describe(engine::TypeBuilder<LevelModel_Handler>& t);

  std::string primaryObjective;
  std::vector<std::string> secondaryObjectives;
  bool isTimeOn = false;
  float timeAloted = 0.0f;  // seconds
  engine::Ref<TimerScript> timerScript;
  engine::Ref<engine::SceneObject> player;
  engine::Ref<engine::SceneObject> dummyPlayer;
  engine::Ref<engine::SceneObject> enemies;
  engine::Ref<engine::SceneObject> dummyEnemy;
  // Played at the player's feet when the level is won, with the win jingle, in the moment
  // before the complete dialog opens.
  engine::Ref<engine::ParticleEffect> winEffect;

  // Level start: configures the countdown, timed or not.
  void start() override;

  // The objective is met: the win's moment, then the win report.
  void levelComplete();
  void levelFailed();
};

}  // namespace game
