// A level's countdown: "Time Left: MM:SS", red under ten seconds, and when time runs out the
// offer of extra time with its running-out indicator; a full indicator loses the level.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

class TimerScript : public engine::Component {
 public:
  static constexpr const char* kTypeName = "TimerScript";
  static void describe(engine::TypeBuilder<TimerScript>& t);

  engine::Ref<engine::Text> timerText;
  float time = 1200.0f;  // seconds left
  bool stopTimer = false;
  bool stopSpinner = false;

  void start() override;
  // The running-out check, after all movement.
  void afterUpdate() override;

  // One step of the countdown: takes a frame's time off, waits 0.01 s of scaled time, shows the
  // rest; then the following steps run on this timer until the countdown is stopped.
  engine::Routine StartCoundownTimer();

  // "Time Left: " + minutes + ":" + seconds, both at least two digits, seconds rounded to the
  // nearest whole (halves away from zero); a remainder that rounds to 60 counts as a minute.
  static void formatTimeLeft(float seconds, std::string& out);
  // Writes the time left now, so the full time shows before the first step has run.
  void showTimeLeft() { endStep(); }

 private:
  // The two halves of a step, around its wait. beginStep() is false when the countdown is stopped.
  bool beginStep();
  void endStep();
  engine::Routine followingSteps();
};

}  // namespace game
