// The task step. The percentage shown is the fill before this frame's increase, so a task shows
// 0 in its first frame and never 100: the panel closes in the frame the bar fills. Once a guard
// has seen the player no task runs: the level is lost to the chase.
#include "game/gameplay/TaskBar.h"

#include <charconv>

#include "engine/core/Engine.h"
#include "game/gameplay/GameplayScript_Handler.h"

namespace game {

namespace {
constexpr float kFillPerSecond = 0.4f;
// A run of float additions falls short of 1 by a hair (150 frames at 1/60 s reach 0.9999992), which
// would stretch 2.5 s by a frame; anything this close to full is full.
constexpr float kFullWithin = 1e-5f;
}  // namespace

void TaskBar::describe(engine::TypeBuilder<TaskBar>& t) {
  t.field("isLoading", &TaskBar::isLoading)
      .field("LoadingBar", &TaskBar::LoadingBar)
      .field("loading_Text", &TaskBar::loading_Text)
      .field("loadingPanel", &TaskBar::loadingPanel)
      .field("onTaskComplete", &TaskBar::onTaskComplete)
      .field("joystick", &TaskBar::joystick)
      .field("noticeTime", &TaskBar::noticeTime)
      .op("Task", &TaskBar::Task);
}

namespace {
bool playerWasSeen() {
  const GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get();
  return gsh && gsh->wasPlayerSeen();
}
}  // namespace

void TaskBar::Task() {
  if (playerWasSeen()) return;
  if (!isLoading) noticeLeft_ = noticeTime;
  isLoading = true;
}

void TaskBar::showPanel(const engine::Image& bar) {
  if (loadingPanel) loadingPanel->setActive(true);
  if (engine::Text* text = loading_Text.get()) {
    char buffer[16];
    char* end =
        std::to_chars(buffer, buffer + sizeof(buffer) - 1, static_cast<int>(bar.fillAmount() * 100.0f)).ptr;
    *end++ = '%';
    text->text.assign(buffer, static_cast<std::size_t>(end - buffer));
  }
}

void TaskBar::update() {
  if (!isLoading) return;
  // A guard has the player: the task stops where it stands and its panel goes.
  if (playerWasSeen()) {
    isLoading = false;
    if (loadingPanel) loadingPanel->setActive(false);
    return;
  }
  engine::Image* bar = LoadingBar.get();
  if (!bar) {
    if (!reportedMissingBar_)
      engine().log().error("TaskBar on '" + object().path() +
                           "': LoadingBar is not set; the task cannot run");
    reportedMissingBar_ = true;
    return;
  }
  if (noticeLeft_ > 0.0f) {
    showPanel(*bar);
    noticeLeft_ -= engine().time().deltaTime();
    return;
  }
  if (joystick) joystick->setActive(false);
  showPanel(*bar);
  bar->setFillAmount(bar->fillAmount() + engine().time().deltaTime() * kFillPerSecond);
  if (bar->fillAmount() < 1.0f - kFullWithin) return;
  // Cleared first, so the completion list may start the task again.
  isLoading = false;
  onTaskComplete.invoke();
  bar->setFillAmount(0.0f);
  if (loadingPanel) loadingPanel->setActive(false);
  if (joystick) joystick->setActive(true);
}

}  // namespace game
