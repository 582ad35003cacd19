// End to end: the real gameplay scenes through the real executable. Level 0 is won by walking
// behind the guard into the task zone and lost by walking into his cone; every level model of
// "Level 3" and "Level 2" is won by its scripted route and leads on to the next level; and the
// whole way from the splash through the menus into level 0 ends in a win.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kFixtures = fs::path(SIGHTLINE_SOURCE_DIR) / "tests/app/fixtures/levels";

// A run's dumps, by frame; each dump's objects by path ("$" is the dump itself).
using Dump = std::map<std::string, json>;

class GameplayLevelsRunTest : public sightline::support::AppRunTest {
 protected:
  static json readJson(const fs::path& p) { return sightline::support::readJson(p); }
  static std::string read(const fs::path& p) { return sightline::support::readText(p); }
  // The events of a fixture, shifted by `offset` frames, with `more` appended.
  json script(const std::string& fixture, int offset = 0, const json& more = json::array()) const {
    json events = json::array();
    if (!fixture.empty()) {
      const json file = readJson(kFixtures / fixture);
      for (json e : file["events"]) {
        e["frame"] = e["frame"].get<int>() + offset;
        events.push_back(e);
      }
    }
    for (const auto& e : more) events.push_back(e);
    return events;
  }
  static int fixtureFrames(const std::string& fixture) { return readJson(kFixtures / fixture)["_frames"]; }

  // Runs the game on the real assets in a data directory of its own per run name, with dumps
  // after the given frames.
  void run(const std::string& name, const std::string& args, const json& events, int frames,
           const std::vector<int>& dumps) {
    const fs::path at = dir_ / name;
    fs::create_directories(at);
    std::ofstream(at / "input.json") << json{{"events", events}}.dump();
    std::string all = "--log " + (at / "run.log").string() + " --input " + (at / "input.json").string() +
                      " --frames " + std::to_string(frames) + " " + args;
    for (int f : dumps)
      all += " --dump " + std::to_string(f) + ":" + (at / ("d" + std::to_string(f) + ".json")).string();
    ASSERT_EQ(runSightline(all, gameAssets(), at / "data", at), 0) << read(at / "err.txt");
  }
  Dump dump(const std::string& name, int frame) const {
    return sightline::support::objectsByPath(readJson(dir_ / name / ("d" + std::to_string(frame) + ".json")));
  }
  std::string log(const std::string& name) const { return read(dir_ / name / "run.log"); }

  static json fields(const json& object, const std::string& type) {
    return sightline::support::fieldsOf(object, type);
  }
  static bool active(Dump& d, const std::string& path) {
    EXPECT_TRUE(d.count(path)) << "no object " << path << " in the dump";
    return d.count(path) && d[path]["activeInHierarchy"].get<bool>();
  }
  // The level models (roots named LevelN) that are active.
  static std::vector<std::string> activeLevels(const Dump& d) {
    std::vector<std::string> out;
    for (const auto& [path, o] : d) {
      const bool levelRoot = path.size() > 5 && path.rfind("Level", 0) == 0 &&
                             path.find_first_not_of("0123456789", 5) == std::string::npos;
      if (levelRoot && o["activeSelf"].get<bool>()) out.push_back(path);
    }
    return out;
  }
  static std::vector<int> every(int step, int from, int to) {
    std::vector<int> v;
    for (int f = from; f <= to; f += step) v.push_back(f);
    return v;
  }
};

const json kNextClick = json::parse(R"({"click": "Canvas/CompleteDialog/Safe/Next"})");
const json kHomeClick = json::parse(R"({"click": "Canvas/CompleteDialog/Safe/Home"})");

json at(int frame, json event) {
  event["frame"] = frame;
  return json::array({event});
}

TEST_F(GameplayLevelsRunTest, LevelZeroIsWonByWalkingBehindTheGuardIntoTheTaskZone) {
  const int frames = fixtureFrames("win_level0.json");
  const int next = frames + 10;
  std::vector<int> dumps = every(10, 0, next + 20);
  dumps.push_back(1);
  run("win", "--scene \"Level 3\"", script("win_level0.json", 0, at(next, kNextClick)), next + 20, dumps);

  // After the first frame the objective is up and the gameplay controls wait for it to close.
  Dump start = dump("win", 1);
  EXPECT_EQ(activeLevels(start), std::vector<std::string>{"Level0"});
  EXPECT_TRUE(active(start, "Canvas/ObjectiveDialog"));
  EXPECT_EQ(fields(start["Canvas/ObjectiveDialog/Safe/Text"], "Text")["text"],
            fields(start["Level0"], "LevelModel_Handler")["primaryObjective"]);
  EXPECT_FALSE(active(start, "Canvas/Hud/Controls/Joystick"));
  EXPECT_FALSE(active(start, "Canvas/Hud/PauseButton"));
  EXPECT_FALSE(active(start, "Canvas/Hud/TimeBar")) << "level 0 has no countdown";
  Dump previewing = dump("win", 20);
  EXPECT_FALSE(active(previewing, "Canvas/ObjectiveDialog"));
  EXPECT_FALSE(active(previewing, "Canvas/Hud/Controls/Joystick"))
      << "the stick waits for the camera's preview";
  EXPECT_TRUE(active(previewing, "Canvas/Hud/PauseButton"));
  Dump playing = dump("win", 140);
  EXPECT_TRUE(active(playing, "Canvas/Hud/Controls/Joystick"));

  // The task first says what it wants, then fills its bar with the stick hidden, then the
  // complete dialog follows.
  int taskFrom = -1, taskTo = -1, completeAt = -1;
  for (int f = 0; f <= frames; f += 10) {
    Dump d = dump("win", f);
    ASSERT_FALSE(fields(d["Level0/Guards/Guard1"], "Enemy")["isDetected"].get<bool>()) << "seen at " << f;
    ASSERT_FALSE(active(d, "Canvas/FailedDialog")) << f;
    if (active(d, "Canvas/Hud/TaskPanel")) {
      if (taskFrom < 0) taskFrom = f;
      taskTo = f;
      EXPECT_EQ(fields(d["Canvas/Hud/TaskPanel/Label"], "Text")["text"], "Hold still…");
      if (f >= taskFrom + 40) {
        EXPECT_FALSE(active(d, "Canvas/Hud/Controls/Joystick")) << f;
      }
    }
    if (completeAt < 0 && active(d, "Canvas/CompleteDialog")) completeAt = f;
  }
  ASSERT_GT(taskFrom, 0) << "the player never reached the task zone";
  EXPECT_GE(taskTo - taskFrom, 140) << "a task takes 2.5 s";
  ASSERT_GT(completeAt, taskTo);
  EXPECT_GE(completeAt - taskTo, 110) << "the dialog opens two seconds after the task";

  Dump won = dump("win", frames);
  EXPECT_TRUE(active(won, "Canvas/CompleteDialog"));
  EXPECT_FALSE(active(won, "Canvas/Hud/Controls/Joystick")) << "no walking on once the level is won";
  EXPECT_EQ(won["$"]["store"]["TotalLevelsUnlocked"], "1");
  EXPECT_EQ(won["$"]["store"]["TotalCoinsEarned"], "250") << "level 0's reward, on a fresh store";
  EXPECT_EQ(fields(won["Canvas/CompleteDialog/Safe/CoinRow/Coins"], "Text")["text"], "250");
  EXPECT_EQ(won["$"]["timeScale"].get<double>(), 1.0);

  // Next opens level 1 in the same scene.
  Dump after = dump("win", next + 20);
  EXPECT_EQ(after["$"]["scene"], "Level 3");
  EXPECT_EQ(after["$"]["store"]["SelectedLevel"], "1");
  EXPECT_EQ(activeLevels(after), std::vector<std::string>{"Level1"});
  EXPECT_EQ(fields(after["GameplayController"], "GameplayScript_Handler")["currentLevelModel"], "Level1");
}

TEST_F(GameplayLevelsRunTest, WalkedIntoTheConeLevelZeroIsLostAndRetriedFromTheStart) {
  const int frames = fixtureFrames("caught_level0.json");
  const int retry = frames + 10;
  const json retryClick = json::parse(R"({"click": "Canvas/FailedDialog/Safe/Retry"})");
  run("caught", "--scene \"Level 3\"", script("caught_level0.json", 0, at(retry, retryClick)), retry + 60,
      every(10, 0, retry + 60));

  int seenAt = -1;
  for (int f = 0; f <= frames && seenAt < 0; f += 10)
    if (fields(dump("caught", f)["Level0/Guards/Guard1"], "Enemy")["isDetected"].get<bool>()) seenAt = f;
  ASSERT_GT(seenAt, 0) << "the guard never saw the player";
  Dump seen = dump("caught", seenAt);
  EXPECT_FALSE(active(seen, "Player"));
  EXPECT_TRUE(active(seen, "DummyPlayer"));
  EXPECT_FALSE(active(seen, "Canvas/Hud/Controls/Joystick")) << "a seen player has no stick";
  EXPECT_TRUE(active(seen, "Level0/Guards/Guard1/Alert")) << "the alert mark over the guard";
  Dump alerted = dump("caught", seenAt + 60);
  EXPECT_FALSE(active(alerted, "Level0/Guards/Guard1/ViewMesh")) << "the cone goes once the alert is over";

  Dump lost = dump("caught", frames);
  EXPECT_TRUE(active(lost, "Canvas/FailedDialog"));
  EXPECT_FALSE(active(lost, "Canvas/CompleteDialog"));
  EXPECT_EQ(lost["$"]["timeScale"].get<double>(), 0.01);
  EXPECT_FALSE(lost["$"]["store"].contains("TotalLevelsUnlocked")) << "a loss unlocks nothing";
  EXPECT_NE(log("caught").find("] Lose"), std::string::npos);

  // Retry reloads the scene: level 0 from its start, held by its briefing.
  Dump again = dump("caught", retry + 60);
  EXPECT_EQ(again["$"]["scene"], "Level 3");
  EXPECT_EQ(again["$"]["timeScale"].get<double>(), 0.0);
  EXPECT_EQ(activeLevels(again), std::vector<std::string>{"Level0"});
  EXPECT_TRUE(active(again, "Player"));
  EXPECT_FALSE(active(again, "Canvas/FailedDialog"));
  EXPECT_TRUE(active(again, "Canvas/ObjectiveDialog"));
}

TEST_F(GameplayLevelsRunTest, ADragOnTheScreenSteersThePlayerAndADialogSwallowsIt) {
  // Screen pixels from the bottom left: a drag up and to the right, then one on the pause dialog.
  const json events = json::parse(R"([
    {"frame": 10, "click": "Canvas/ObjectiveDialog"},
    {"frame": 150, "pointer": [540, 700], "button": 0, "action": "down"},
    {"frame": 152, "pointer": [700, 900]},
    {"frame": 190, "pointer": [700, 900], "button": 0, "action": "up"},
    {"frame": 200, "key": "Escape"},
    {"frame": 210, "pointer": [540, 700], "button": 0, "action": "down"},
    {"frame": 212, "pointer": [700, 900]}])");
  // The stick is the player's once the camera's preview of the guard is over.
  run("drag", "--scene \"Level 3\"", events, 220, {149, 180, 220});
  Dump before = dump("drag", 149), during = dump("drag", 180), paused = dump("drag", 220);
  EXPECT_TRUE(fields(during["Canvas/Hud/Controls/Joystick"], "Joystick")["dragging"].get<bool>());
  const json& from = before["Player"]["position"];
  const json& to = during["Player"]["position"];
  EXPECT_GT(to[0].get<double>() - from[0].get<double>(), 0.3) << "to the right";
  EXPECT_GT(to[2].get<double>() - from[2].get<double>(), 0.3) << "and up the screen";
  EXPECT_TRUE(active(paused, "Canvas/PauseDialog"));
  EXPECT_FALSE(fields(paused["Canvas/Hud/Controls/Joystick"], "Joystick")["dragging"].get<bool>())
      << "a press on the dialog is not a drag of the stick behind it";
}

TEST_F(GameplayLevelsRunTest, TheBackKeyPausesResumeGoesOnAndHomeLeavesForTheMainMenu) {
  const json events = json::parse(R"([
    {"frame": 10, "click": "Canvas/ObjectiveDialog"},
    {"frame": 20, "key": "Escape"},
    {"frame": 30, "click": "Canvas/PauseDialog/Safe/Resume"},
    {"frame": 40, "click": "Canvas/Hud/PauseButton"},
    {"frame": 50, "click": "Canvas/PauseDialog/Safe/Home"}])");
  run("pause", "--scene \"Level 3\"", events, 200, {25, 35, 45, 200});
  Dump paused = dump("pause", 25), resumed = dump("pause", 35), again = dump("pause", 45);
  EXPECT_TRUE(active(paused, "Canvas/PauseDialog"));
  EXPECT_EQ(paused["$"]["timeScale"].get<double>(), 0.0);
  EXPECT_FALSE(active(resumed, "Canvas/PauseDialog"));
  EXPECT_EQ(resumed["$"]["timeScale"].get<double>(), 1.0);
  EXPECT_TRUE(active(again, "Canvas/PauseDialog")) << "the pause button opens it too";
  Dump home = dump("pause", 200);
  EXPECT_EQ(home["$"]["scene"], "MainMenu");
  EXPECT_EQ(home["$"]["timeScale"].get<double>(), 1.0);
}

// On the notched phone every control must sit in a panel that SafeAera fits to the safe area; the
// only exception are the dialogs' full-screen backdrops, which catch a press anywhere.
TEST_F(GameplayLevelsRunTest, OnTheNotchedPhoneEveryControlSitsInAPanelFittedToTheSafeArea) {
  for (const std::string scene : {"Level 3", "Level 2"}) {
    SCOPED_TRACE(scene);
    run("notch",
        "--device notch --scene \"" + scene + "\" --pref SelectedLevel=" + (scene == "Level 3" ? "0" : "7"),
        json::array(), 2, {2});
    Dump d = dump("notch", 2);
    int controls = 0;
    for (const auto& [path, o] : d) {
      if (path == "$" || (fields(o, "Button").is_null() && fields(o, "Joystick").is_null())) continue;
      const json rect = fields(o, "RectTransform");
      if (rect["anchorMin"] == json::parse("[0.0, 0.0]") && rect["anchorMax"] == json::parse("[1.0, 1.0]") &&
          rect["offsetMin"] == json::parse("[0.0, 0.0]") && rect["offsetMax"] == json::parse("[0.0, 0.0]"))
        continue;
      ++controls;
      bool fitted = false;
      for (auto cut = path.rfind('/'); cut != std::string::npos && !fitted; cut = path.rfind('/', cut - 1)) {
        fitted = d.count(path.substr(0, cut)) && !fields(d[path.substr(0, cut)], "SafeAera").is_null();
        if (cut == 0) break;
      }
      EXPECT_TRUE(fitted) << path << " is not inside a SafeAera panel";
    }
    EXPECT_GE(controls, 12) << "pause, stick and the dialogs' buttons";
    // The shown panels are fitted already: 100 px insets at the top and bottom of 2340.
    for (const std::string panel : {"Canvas/Hud", "Canvas/ObjectiveDialog/Safe"}) {
      const json rect = fields(d[panel], "RectTransform");
      EXPECT_NEAR(rect["anchorMin"][1].get<double>(), 100.0 / 2340.0, 1e-5) << panel;
      EXPECT_NEAR(rect["anchorMax"][1].get<double>(), 2240.0 / 2340.0, 1e-5) << panel;
    }
  }
}

// The gameplay scene of each level, from the game's level table.
std::string sceneOf(int level) {
  std::ifstream in(fs::path(SIGHTLINE_SOURCE_DIR) / "assets/levels.json");
  return json::parse(in)["levels"][level]["scene"].get<std::string>();
}
int levelCount() {
  std::ifstream in(fs::path(SIGHTLINE_SOURCE_DIR) / "assets/levels.json");
  return static_cast<int>(json::parse(in)["levels"].size());
}

class EveryLevelTest : public GameplayLevelsRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevelTest, IsWonByItsScriptedRouteAndLeadsToTheNextLevel) {
  const int level = GetParam();
  const std::string fixture = "win_level" + std::to_string(level) + ".json";
  const std::string scene = sceneOf(level);
  const int last = levelCount() - 1;
  const int frames = fixtureFrames(fixture);
  const int next = frames + 10;
  const int end = next + 120;
  run("level",
      "--scene \"" + scene + "\" --pref SelectedLevel=" + std::to_string(level) +
          " --pref TotalLevelsUnlocked=" + std::to_string(level),
      script(fixture, 0, at(next, level < 11 ? kNextClick : kHomeClick)), end, {1, frames, end});

  Dump first = dump("level", 1);
  const std::string model = "Level" + std::to_string(level);
  EXPECT_EQ(activeLevels(first), std::vector<std::string>{model});
  const json levelModel = fields(first[model], "LevelModel_Handler");
  EXPECT_FALSE(levelModel["primaryObjective"].get<std::string>().empty());
  EXPECT_EQ(active(first, "Canvas/Hud/TimeBar"), levelModel["isTimeOn"].get<bool>())
      << "the countdown shows in timed levels only";

  Dump won = dump("level", frames);
  EXPECT_TRUE(active(won, "Canvas/CompleteDialog"));
  EXPECT_FALSE(active(won, "Canvas/FailedDialog"));
  EXPECT_EQ(won["$"]["store"]["TotalLevelsUnlocked"], std::to_string(level < last ? level + 1 : last))
      << "the last level unlocks nothing more";
  EXPECT_EQ(won["$"]["store"]["LevelWon" + std::to_string(level)], "1") << "the selection marks it won";

  Dump after = dump("level", end);
  if (level < last) {
    EXPECT_EQ(after["$"]["scene"], sceneOf(level + 1));
    EXPECT_EQ(after["$"]["store"]["SelectedLevel"], std::to_string(level + 1));
    EXPECT_EQ(activeLevels(after), std::vector<std::string>{"Level" + std::to_string(level + 1)});
  } else {
    // The last level ends the game: its own message and the way home, no "next level".
    EXPECT_FALSE(active(won, "Canvas/CompleteDialog/Safe/Next"));
    EXPECT_TRUE(active(won, "Canvas/CompleteDialog/Safe/LastLevelMessage"));
    EXPECT_EQ(after["$"]["scene"], "MainMenu") << "from the last level, home goes to the menu";
  }
}

// Each level's losing route walks into a guard's cone: the guard sees the player, runs and
// kicks, and the failed dialog follows (a loss by being seen, not by the countdown).
TEST_P(EveryLevelTest, IsLostWhenAGuardSeesThePlayer) {
  const int level = GetParam();
  const std::string fixture = "caught_level" + std::to_string(level) + ".json";
  const int frames = fixtureFrames(fixture);
  run("caught", "--scene \"" + sceneOf(level) + "\" --pref SelectedLevel=" + std::to_string(level),
      script(fixture), frames, {frames});
  Dump lost = dump("caught", frames);
  EXPECT_TRUE(active(lost, "Canvas/FailedDialog"));
  EXPECT_FALSE(active(lost, "Canvas/CompleteDialog"));
  EXPECT_FALSE(active(lost, "Canvas/ExtraTimeOffer")) << "lost by being seen, not by the time";
  EXPECT_NE(log("caught").find("Lose"), std::string::npos) << "a guard reached and kicked the player";
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevelTest, ::testing::Range(0, levelCount()),
                         [](const auto& p) { return "Level" + std::to_string(p.param); });

TEST_F(GameplayLevelsRunTest, FromTheSplashThroughTheMenusLevelZeroIsPlayedAndWon) {
  const json menus = json::parse(R"([{"frame": 190, "click": "Canvas/Safe/Play"},
                                     {"frame": 250, "click": "Canvas/Safe/Levels/Level0"}])");
  // Where the level starts depends on the menus and the interstitial shown on the way; find
  // the first frame of "Level 3", then play level 0 from there.
  const int limit = 1200;
  run("find", "--network online", menus, limit, every(10, 250, limit));
  int arrived = -1;
  for (int f = 250; f <= limit && arrived < 0; f += 10)
    if (dump("find", f)["$"]["scene"] == "Level 3") arrived = f;
  ASSERT_GT(arrived, 0) << "the menus never reached \"Level 3\"";
  run("exact", "--network online", menus, arrived + 1, every(1, arrived - 9, arrived + 1));
  for (int f = arrived - 9; f <= arrived; ++f)
    if (dump("exact", f)["$"]["scene"] == "Level 3") {
      arrived = f;
      break;
    }

  Dump entered = dump("exact", arrived + 1);
  EXPECT_EQ(entered["$"]["store"]["SelectedLevel"], "0");
  EXPECT_EQ(activeLevels(entered), std::vector<std::string>{"Level0"});
  EXPECT_TRUE(active(entered, "Canvas/ObjectiveDialog"));

  // The level's own frame n is run frame arrived + n; the interstitial after the win holds the
  // game's frames for a while, so the dialog is checked well after the route's end.
  const int frames = fixtureFrames("win_level0.json");
  const int end = arrived + frames + 600;
  run("play", "--network online", script("win_level0.json", arrived, menus), end, {end});
  Dump won = dump("play", end);
  EXPECT_EQ(won["$"]["scene"], "Level 3");
  EXPECT_TRUE(active(won, "Canvas/CompleteDialog"));
  EXPECT_EQ(won["$"]["store"]["TotalLevelsUnlocked"], "1");
  EXPECT_EQ(won["$"]["store"]["TotalCoinsEarned"], "10250") << "the first-run coins and level 0's reward";
  const std::string events = read(dir_ / "play" / "data" / "events.log");
  EXPECT_NE(events.find("level_completed"), std::string::npos) << events;
}

}  // namespace
