// The countdown. Each step starts its successor; the successors of a step run as one routine on
// the timer, so a running countdown allocates nothing frame after frame.
#include "game/gameplay/TimerScript.h"

#include <charconv>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "game/gameplay/GameplayScript_Handler.h"

namespace game {

namespace {
constexpr float kRedBelow = 10.0f;
constexpr float kOfferAt = 0.5f;
constexpr float kSpinnerPerFrame = 0.004f;
constexpr float kSpinnerFull = 0.99f;
constexpr double kStepWait = 0.01;

// The "00" pattern: at least two digits, a minus sign in front of negatives.
char* twoDigits(char* p, long long v) {
  if (v < 0) {
    *p++ = '-';
    v = -v;
  }
  if (v < 10) *p++ = '0';
  return std::to_chars(p, p + 20, v).ptr;
}
}  // namespace

void TimerScript::describe(engine::TypeBuilder<TimerScript>& t) {
  t.field("timerText", &TimerScript::timerText)
      .field("time", &TimerScript::time)
      .field("stopTimer", &TimerScript::stopTimer)
      .field("stopSpinner", &TimerScript::stopSpinner)
      .op("StartCoundownTimer", &TimerScript::StartCoundownTimer);
}

void TimerScript::formatTimeLeft(float seconds, std::string& out) {
  const double t = static_cast<double>(seconds);
  long long minutes = static_cast<long long>(std::floor(t / 60.0));
  long long secs = static_cast<long long>(std::round(std::fmod(t, 60.0)));
  // A remainder of 59.5 or more would otherwise read as "60" seconds.
  if (secs >= 60) {
    secs -= 60;
    ++minutes;
  }
  char buffer[64] = "Time Left: ";
  char* p = buffer + 11;
  p = twoDigits(p, minutes);
  *p++ = ':';
  p = twoDigits(p, secs);
  out.assign(buffer, static_cast<std::size_t>(p - buffer));
}

void TimerScript::start() {
  startRoutine(StartCoundownTimer());
}

bool TimerScript::beginStep() {
  if (stopTimer) return false;
  time -= engine().time().deltaTime();
  return true;
}

void TimerScript::endStep() {
  engine::Text* text = timerText.get();
  if (!text) return;
  formatTimeLeft(time, text->text);
  if (time < kRedBelow) text->color = engine::Color(1.0f, 0.42f, 0.38f, 1.0f);  // 6.7:1 on the pill
}

engine::Routine TimerScript::StartCoundownTimer() {
  if (!beginStep()) co_return;
  const engine::Ref<TimerScript> self(this);
  co_await engine::WaitSeconds{kStepWait};
  // This step may run on the controller while the timer itself went away.
  if (!self) co_return;
  endStep();
  startRoutine(followingSteps());
}

engine::Routine TimerScript::followingSteps() {
  while (beginStep()) {
    co_await engine::WaitSeconds{kStepWait};
    endStep();
  }
}

void TimerScript::afterUpdate() {
  GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get();
  if (time <= kOfferAt && !stopTimer) {
    stopTimer = true;
    if (gsh && gsh->rewardedAd) gsh->rewardedAd->setActive(true);
  }
  if (!stopTimer) return;
  engine::Image* spinner = gsh ? gsh->spinnerImage.get() : nullptr;
  if (!spinner) return;
  // The indicator counts frames, not time; a paused level's frames must not run the offer out.
  const bool held = engine().time().timeScale() <= 0.0f;
  if (!stopSpinner && !held) spinner->setFillAmount(spinner->fillAmount() + kSpinnerPerFrame);
  if (spinner->fillAmount() > kSpinnerFull) {
    gsh->levelTimedOut();
    object().setActive(false);
  }
}

}  // namespace game
