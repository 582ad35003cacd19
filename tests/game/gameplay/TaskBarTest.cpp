// Tasks: 2.5 s of scaled time from an empty bar, the percentages they show, the joystick and
// panel around them, and their completion list.
#include "game/gameplay/TaskBar.h"

#include <gtest/gtest.h>

#include "GameplayFixture.h"

namespace game::testing {
namespace {

// Counts how often the completion list runs. It is a component with a named operation because
// event lists bind to their targets by type name and operation name.
class Completions : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Completions";
  static void describe(engine::TypeBuilder<Completions>& t) { t.op("done", &Completions::done); }
  void done() { ++count; }
  int count = 0;
};

// A small scene with everything a task touches: joystick, panel, bar, text and a listener on the
// completion list. The bar starts empty and the panel hidden, which is the idle state the tests
// compare against.
class TaskFixture : public ::testing::Test {
 protected:
  TaskFixture() {
    e.log().setConsole(false);
    e.log().startCapture();
    joystick = &e.createObject("Joystick");
    panel = &e.createObject("TaskPanel");
    bar = &e.createObject("Bar", panel).addComponent<engine::Image>();
    bar->setFillAmount(0.0f);
    text = &e.createObject("Percent", panel).addComponent<engine::Text>();
    panel->setActive(false);
    auto& listener = e.createObject("Listener");
    completions = &listener.addComponent<Completions>();
    task = &e.createObject("Task").addComponent<TaskBar>();
    task->LoadingBar = bar;
    task->loading_Text = text;
    task->loadingPanel = panel;
    task->joystick = joystick;
    // The binding is by strings, so a misspelt name would show up only as a false result here.
    // Checking it keeps a later count of 0 from being mistaken for a task that did not complete.
    EXPECT_TRUE(task->onTaskComplete.add(listener, "Completions", "done"));
    e.step(kFrame);
  }

  // Runs frames until the task completes; returns how many, and every text it showed.
  int runToCompletion(std::vector<std::string>* shown = nullptr, int limit = 100000) {
    // Completion is seen as a change of the count, not as a fixed value, so the helper can be
    // called again for a second run in the same test.
    const int before = completions->count;
    int frames = 0;
    // The limit ends the loop for a task that never completes. A return value equal to the limit
    // therefore means no completion was seen.
    while (completions->count == before && frames < limit) {
      e.step(kFrame);
      ++frames;
      // The completing frame's text is left out of the list. Tests that want it read the text
      // object after the call.
      if (shown && completions->count == before) shown->push_back(text->text);
    }
    return frames;
  }

  engine::Engine e;
  engine::SceneObject* joystick = nullptr;
  engine::SceneObject* panel = nullptr;
  engine::Image* bar = nullptr;
  engine::Text* text = nullptr;
  Completions* completions = nullptr;
  TaskBar* task = nullptr;
};

TEST_F(TaskFixture, TakesTwoAndAHalfScaledSecondsShowingZeroFirstAndNeverAHundred) {
  task->Task();
  std::vector<std::string> shown;
  const int frames = runToCompletion(&shown);
  EXPECT_EQ(frames, 150);  // 2.5 s at 60 frames a second
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "0%");
  EXPECT_EQ(shown[1], "0%") << "0.67 % still shows as 0";
  // Each frame fills 1/150 of the bar, and the text shows the fill from before that frame's step,
  // cut to a whole percent. Frame 1 shows 0, frame 2 shows 0.67 as 0, and frame 3 shows 1.33 as 1.
  EXPECT_EQ(shown[2], "1%");
  // The last text in the list is from frame 149: 148/150 is 98.67, shown as 98. Frame 150 shows
  // 149/150, which is 99.33, as 99.
  EXPECT_EQ(shown.back(), "98%");
  EXPECT_EQ(text->text, "99%") << "the completing frame shows the fill before its increase";
  for (const auto& t : shown) EXPECT_NE(t, "100%");
  EXPECT_EQ(completions->count, 1);
}

TEST_F(TaskFixture, HidesTheJoystickWhileRunningAndRestoresEverythingAfter) {
  task->Task();
  e.step(kFrame);
  EXPECT_FALSE(joystick->activeSelf());
  EXPECT_TRUE(panel->activeSelf());
  runToCompletion();
  EXPECT_TRUE(joystick->activeSelf());
  EXPECT_FALSE(panel->activeSelf());
  // The bar is emptied on completion, not at the next start, so a finished task looks the same as
  // one that has not run.
  EXPECT_EQ(bar->fillAmount(), 0.0f);
  EXPECT_FALSE(task->isLoading);
}

TEST_F(TaskFixture, ANoticeShowsThePanelBeforeTheStickIsTakenAndTheBarFills) {
  task->noticeTime = 0.5f;
  task->Task();
  // The 0.5 s notice is 30 frames at 60 a second. Through all of them the panel is up, but the
  // task has taken nothing from the player and the bar stays at 0.
  for (int i = 0; i < 30; ++i) {
    e.step(kFrame);
    EXPECT_TRUE(panel->activeSelf()) << "frame " << i;
    EXPECT_TRUE(joystick->activeSelf()) << "the stick is still the player's, frame " << i;
    EXPECT_EQ(bar->fillAmount(), 0.0f);
    EXPECT_EQ(text->text, "0%");
  }
  task->Task();  // a second start during the notice neither restarts nor skips it
  e.step(kFrame);
  EXPECT_FALSE(joystick->activeSelf());
  EXPECT_GT(bar->fillAmount(), 0.0f);
  // The frame stepped just above was the first of the task's 150, so 149 remain. A notice
  // restarted by the second Task() call would have made the count longer.
  EXPECT_EQ(runToCompletion(), 149) << "then the task's own 2.5 s";
  EXPECT_TRUE(joystick->activeSelf());
}

TEST_F(TaskFixture, TakesTwoHundredFiftySecondsAtAHundredthOfTheTimeScale) {
  e.time().setTimeScale(0.01f);
  task->Task();
  const int frames = runToCompletion();
  // 2.5 s divided by a scale of 0.01 is 250 s, or 15000 frames, well within the helper's limit.
  // The tolerance of 0.1 s is six frames and leaves room for rounding over so many tiny steps.
  EXPECT_NEAR(frames / 60.0, 250.0, 0.1);
}

TEST_F(TaskFixture, StartingTwiceDuringARunChangesNothing) {
  task->Task();
  for (int i = 0; i < 60; ++i) e.step(kFrame);
  const float fill = bar->fillAmount();
  task->Task();
  EXPECT_EQ(bar->fillAmount(), fill);
  // 60 frames ran before the second start, so 90 of the 150 are left. A restart would have needed
  // all 150 again.
  EXPECT_EQ(runToCompletion(), 90);
  EXPECT_EQ(completions->count, 1);
}

TEST_F(TaskFixture, StartingAfterCompletionRunsAgainFromAnEmptyBar) {
  task->Task();
  runToCompletion();
  task->Task();
  std::vector<std::string> shown;
  EXPECT_EQ(runToCompletion(&shown), 150);
  EXPECT_EQ(shown.front(), "0%");
  EXPECT_EQ(completions->count, 2);
}

TEST_F(TaskFixture, CompletionListMayStartTheTaskAgain) {
  // The task is bound to its own completion list. For the restart to take hold, the finished run
  // must be cleared before the list is called, or Task() would be ignored as a start during a run.
  ASSERT_TRUE(task->onTaskComplete.add(task->object(), "TaskBar", "Task"));
  task->Task();
  runToCompletion();
  EXPECT_TRUE(task->isLoading);
  EXPECT_EQ(bar->fillAmount(), 0.0f);
  EXPECT_EQ(runToCompletion(), 150);
  EXPECT_EQ(completions->count, 2);
}

TEST_F(TaskFixture, DeactivatedTaskPausesAndResumesFromItsFill) {
  task->Task();
  for (int i = 0; i < 60; ++i) e.step(kFrame);
  task->object().setActive(false);
  // 300 frames are 5 s, twice the length of a task. If the fill advanced while the object was
  // inactive, the task would have completed here.
  for (int i = 0; i < 300; ++i) e.step(kFrame);
  EXPECT_EQ(completions->count, 0);
  task->object().setActive(true);
  EXPECT_EQ(runToCompletion(), 90);
}

TEST_F(TaskFixture, IdleTaskDoesNothing) {
  for (int i = 0; i < 300; ++i) e.step(kFrame);
  EXPECT_EQ(bar->fillAmount(), 0.0f);
  EXPECT_TRUE(joystick->activeSelf());
  EXPECT_EQ(completions->count, 0);
}

TEST_F(TaskFixture, MissingBarIsReportedOnceAsASceneFault) {
  task->LoadingBar.reset();
  task->Task();
  for (int i = 0; i < 10; ++i) e.step(kFrame);
  int reports = 0;
  for (const auto& line : e.log().captured())
    if (line.text.find("TaskBar on 'Task': LoadingBar is not set") != std::string::npos) ++reports;
  // Ten frames ran with the bar missing, yet one line was logged. The task must not repeat the
  // report each frame, nor count as completed.
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(completions->count, 0);
}

// A guard has seen the player: the task in progress stops with its panel gone, and no task starts.
TEST_F(TaskFixture, OnceThePlayerIsSeenNoTaskCompletesOrStarts) {
  auto& controller = e.createObject("Controller").addComponent<GameplayScript_Handler>();
  // Only its word on the sighting is needed here: it never starts, so it needs no store.
  controller.setEnabled(false);
  // The static gsh is set although the controller is disabled. Nothing in this test hands the
  // controller to the task directly.
  ASSERT_EQ(GameplayScript_Handler::gsh.get(), &controller);
  task->Task();
  for (int i = 0; i < 60; ++i) e.step(kFrame);
  ASSERT_TRUE(panel->activeSelf());
  controller.playerSeen();
  // Here 600 is the helper's limit, not a completion. It stands for 10 s, four times the length of
  // a task, after the sighting stopped the run at 60 frames.
  EXPECT_EQ(runToCompletion(nullptr, 600), 600) << "the bar never fills";
  EXPECT_EQ(completions->count, 0);
  EXPECT_FALSE(panel->activeSelf());
  task->Task();
  e.step(kFrame);
  EXPECT_FALSE(task->isLoading);
  EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace game::testing
