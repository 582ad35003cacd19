// The gameplay fixture scene file, loaded the way the game loads scenes: every level model,
// its objective and countdown, and a level won through its trigger, task and completion list.
#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Button.h"
#include "game/gameplay/TaskBar.h"

namespace game::testing {
namespace {

// Runs the gameplay scripts on objects read from a JSON scene, so the type names, fields and
// references written in the file are tested along with the code. SceneFile registers types and
// services, stores the selected level and then loads; the level must be stored before the load,
// because the controller picks its level from the store. Tests then look objects up by path, step
// frames, and read labels, active flags, store values and log lines.
const std::filesystem::path kFixture =
    std::filesystem::path(SIGHTLINE_SOURCE_DIR) / "tests/game/gameplay/scenes/gameplay_levels.json";

class SceneFile {
 public:
  explicit SceneFile(int selectedLevel) {
    e.log().setConsole(false);
    e.log().startCapture();
    registerGameTypes(e.types());
    e.emplaceService<engine::Input>();
    e.emplaceService<engine::AudioSystem>();
    store = &e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
    store->setInt("SelectedLevel", selectedLevel);
    // The scene list can stay empty because the fixture is loaded by its path and not by a listed
    // name.
    e.emplaceService<engine::SceneManager>(e, std::filesystem::path(SIGHTLINE_SOURCE_DIR) / "assets",
                                           engine::SceneList{});
    engine::SceneManager::of(e).loadNow(kFixture.string());
  }
  template <class T>
  T& at(const std::string& path) {
    // A wrong path or a missing component throws with the path in the message, so the test fails
    // with a clear reason instead of dereferencing null.
    engine::SceneObject* o = e.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    T* c = o->getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
  }
  engine::SceneObject& object(const std::string& path) {
    engine::SceneObject* o = e.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }

  engine::Engine e;
  engine::ProgressStore* store = nullptr;
};

struct FileCase {
  int level;
  const char* objective;
  bool timed;
  const char* timerText;
};

class FixtureLevels : public ::testing::TestWithParam<FileCase> {};

TEST_P(FixtureLevels, StartsTheStoredLevelWithItsObjectiveAndCountdown) {
  const FileCase& c = GetParam();
  SceneFile s(c.level);
  s.frames(2);
  // Checks the levels that must stay off as well as the selected one, so two levels running at
  // once would fail.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(s.object("Level" + std::to_string(i)).activeSelf(), i == c.level) << "level " << i;
  EXPECT_EQ(s.at<engine::Text>("Canvas/Objective/Text").text, c.objective);
  EXPECT_TRUE(s.object("Canvas/Objective").activeSelf());
  EXPECT_EQ(s.object("Canvas/TimeBar").activeSelf(), c.timed);
  EXPECT_EQ(s.at<engine::Text>("Canvas/TimerText").text, c.timerText);
  // Capture began before the load, so a warning raised while the file was being read fails the
  // test too.
  for (const auto& line : s.e.log().captured())
    EXPECT_LT(line.level, engine::LogLevel::Warning) << "the scene ran without faults: " << line.text;
}

// The countdown texts are minutes and seconds: 02:05 is 125 s and 01:35 is 95 s. An untimed level
// leaves the label empty.
INSTANTIATE_TEST_SUITE_P(Levels, FixtureLevels,
                         ::testing::Values(FileCase{0, "Reach the locker without being seen", false, ""},
                                           FileCase{1, "Copy the files before the guards change shift", true,
                                                    "Time Left: 02:05"},
                                           FileCase{2, "Get out in time", true, "Time Left: 01:35"}));

TEST(FixtureScene, TriggerStartsTheTaskWhoseCompletionWinsTheLevel) {
  SceneFile s(0);
  s.frames(1);
  s.object("Canvas/Objective").setActive(false);  // the briefing holds the level until it closes
  s.frames(1);
  // The trigger is dispatched by hand, so the test needs no player movement or collision.
  engine::PhysicsWorld::dispatchTriggerEnter(s.object("Level0/Goal"), s.object("Level0/Player"));
  EXPECT_TRUE(s.at<TaskBar>("Level0/Task").isLoading);
  s.frames(150);  // the task's 2.5 s
  EXPECT_FALSE(s.at<TaskBar>("Level0/Task").isLoading);
  // The outcome is decided when the task ends, but the dialog follows later, which is why the two
  // are checked at different times.
  EXPECT_TRUE(s.at<GameplayScript_Handler>("GameplayController").outcomeDecided());
  s.frames(120);  // the outcome's 2 s
  EXPECT_TRUE(s.e.find("Canvas/Complete")->activeSelf());
  // Level 0 was the highest open level, so winning it raises the stored index from 0 to 1.
  EXPECT_EQ(s.store->getInt("TotalLevelsUnlocked", 0), 1);
  EXPECT_EQ(s.store->getInt("TotalCoinsEarned", 0), 100);
  EXPECT_TRUE(s.e.log().contains("Analytics: level_completed_Success_0"));
  EXPECT_TRUE(s.e.log().contains("Ads: CallInterstitialAd"));
}

TEST(FixtureScene, PauseButtonOpensThePause) {
  SceneFile s(0);
  s.frames(1);
  // Activated by hand, so the click does not depend on when the controller shows its buttons.
  s.object("Canvas/GameplayButtons/PauseButton").setActive(true);
  s.at<engine::Button>("Canvas/GameplayButtons/PauseButton").onPointerClick();
  EXPECT_TRUE(s.e.find("Canvas/Pause")->activeSelf());
  EXPECT_EQ(s.e.time().timeScale(), 0.0f);
}

}  // namespace
}  // namespace game::testing
