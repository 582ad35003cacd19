// End to end: paused means paused, and reading the briefing costs nothing. Six minutes of pause
// on the timed level 1 of "Level 3" leave its guards, their sight, its countdown and the player
// exactly as they were; left on its briefing for as long, the level has not started.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PauseFreezesLevelRunTest : public sightline::support::AppRunTest {
 protected:
  // Level 1 (timed, 75 s) with frames of a third of a second: 1080 frames are six minutes.
  void run(const std::string& name, const json& events, int frames, const std::vector<int>& dumps) {
    const fs::path at = dir_ / name;
    fs::create_directories(at);
    std::ofstream(at / "input.json") << json{{"events", events}}.dump();
    std::string args =
        "--scene \"Level 3\" --pref SelectedLevel=1 --pref TotalLevelsUnlocked=1 --dt 0.3333"
        " --input " +
        (at / "input.json").string() + " --frames " + std::to_string(frames);
    for (int f : dumps)
      args += " --dump " + std::to_string(f) + ":" + (at / (std::to_string(f) + ".json")).string();
    ASSERT_EQ(runSightline(args, gameAssets(), at / "data", at), 0)
        << sightline::support::readText(at / "err.txt");
  }
  std::map<std::string, json> dump(const std::string& name, int frame) const {
    return sightline::support::objectsByPath(
        sightline::support::readJson(dir_ / name / (std::to_string(frame) + ".json")));
  }
  static json fields(const json& object, const std::string& type) {
    return sightline::support::fieldsOf(object, type);
  }
  // What of the level can move: the guards (place, heading, sight), the countdown, the player.
  static json levelState(std::map<std::string, json>& d) {
    json s;
    for (const auto& [path, o] : d) {
      if (path.rfind("Level1/Guards/", 0) == 0 && fields(o, "Enemy").is_object()) {
        const json enemy = fields(o, "Enemy");
        s[path] = {o["position"], o["rotation"], enemy["isDetected"], enemy["canSeePlayer"],
                   fields(o, "WaypointFollower")["currentIndex"]};
      }
    }
    s["timer"] = fields(d["Level1/Timer"], "TimerScript")["time"];
    s["timerText"] = fields(d["Canvas/Hud/TimeBar/TimerText"], "Text")["text"];
    s["player"] = d["Player"]["position"];
    return s;
  }
};

TEST_F(PauseFreezesLevelRunTest, SixMinutesOfPauseLeaveTheLevelAsItWas) {
  const json events = json::parse(R"([
    {"frame": 3, "click": "Canvas/ObjectiveDialog"},
    {"frame": 20, "click": "Canvas/Hud/PauseButton"},
    {"frame": 1102, "click": "Canvas/PauseDialog/Safe/Resume"}])");
  run("pause", events, 1120, {21, 1101, 1120});
  auto paused = dump("pause", 21), later = dump("pause", 1101), resumed = dump("pause", 1120);
  ASSERT_TRUE(later["Canvas/PauseDialog"]["activeSelf"].get<bool>());
  EXPECT_EQ(later["$"]["timeScale"].get<double>(), 0.0);
  const json before = levelState(paused);
  EXPECT_GE(before.size(), 4u) << "the guards of level 1 are in the dump";
  EXPECT_EQ(levelState(later), before);
  EXPECT_FALSE(later["Canvas/FailedDialog"]["activeSelf"].get<bool>());

  // Resumed, the level runs on.
  EXPECT_EQ(resumed["$"]["timeScale"].get<double>(), 1.0);
  EXPECT_LT(fields(resumed["Level1/Timer"], "TimerScript")["time"].get<double>(),
            fields(later["Level1/Timer"], "TimerScript")["time"].get<double>());
  EXPECT_NE(levelState(resumed), before);
}

TEST_F(PauseFreezesLevelRunTest, TheLevelWaitsForTheBriefingToClose) {
  const json events = json::parse(R"([{"frame": 1082, "click": "Canvas/ObjectiveDialog"}])");
  run("briefing", events, 1100, {2, 1081, 1100});
  auto start = dump("briefing", 2), read = dump("briefing", 1081), playing = dump("briefing", 1100);
  ASSERT_TRUE(read["Canvas/ObjectiveDialog"]["activeSelf"].get<bool>());
  EXPECT_EQ(fields(read["Canvas/Hud/TimeBar/TimerText"], "Text")["text"], "Time Left: 00:11")
      << "the whole time shows while the player reads";
  EXPECT_EQ(levelState(read), levelState(start)) << "six minutes of reading, and nothing moved";
  EXPECT_EQ(playing["$"]["timeScale"].get<double>(), 1.0);
  EXPECT_NE(levelState(playing), levelState(read));
}

}  // namespace
