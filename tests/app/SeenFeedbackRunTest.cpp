// End to end on level 0 of "Level 3": what a player sees when a guard sees him, in order. The
// alert mark, the cone flashing red and the guard stopping; then the cut to the guard and its
// run, faster than its patrol; the caught player standing until the kick and falling at it; and
// a failed dialog that says why. A level lost by its countdown says that instead.
#include <cstdlib>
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

class SeenFeedbackRunTest : public sightline::support::AppRunTest {
 protected:
  static std::string read(const fs::path& p) { return sightline::support::readText(p); }
  // Runs "Level 3" with the given input and extra arguments, dumping every frame of `dumps`.
  void run(const json& events, int frames, const std::vector<int>& dumps, const std::string& args = "") {
    std::ofstream(dir_ / "input.json") << json{{"events", events}}.dump();
    std::string all = "--scene \"Level 3\" --log " + (dir_ / "run.log").string() + " --input " +
                      (dir_ / "input.json").string() + " --frames " + std::to_string(frames) + " " + args;
    for (int f : dumps)
      all += " --dump " + std::to_string(f) + ":" + (dir_ / (std::to_string(f) + ".json")).string();
    ASSERT_EQ(runSightline(all, gameAssets(), dir_ / "data"), 0) << read(dir_ / "err.txt");
  }
  // A dump's objects by path.
  std::map<std::string, json> dump(int frame) const {
    return sightline::support::objectsByPath(
        sightline::support::readJson(dir_ / (std::to_string(frame) + ".json")));
  }
  static json fields(const json& object, const std::string& type) {
    return sightline::support::fieldsOf(object, type);
  }
};

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int f = from; f <= to; ++f) v.push_back(f);
  return v;
}

const char* const kGuard = "Level0/Guards/Guard1";
const char* const kCone = "Level0/Guards/Guard1/ViewMesh";
// The last frame of the caught run: the failed dialog is up by then.
constexpr int kLast = 560;

TEST_F(SeenFeedbackRunTest, TheSightingTheRunTheKickAndTheDialogReadInOrder) {
  // Straight up the yard into the guard's cone from far enough away that he has to run.
  const json events = json::parse(R"([
    {"frame": 10, "click": "Canvas/ObjectiveDialog"},
    {"frame": 12, "axis": "Vertical", "value": 1},
    {"frame": 150, "axis": "Vertical", "value": 0}])");
  run(events, kLast, range(60, kLast));

  int seenAt = -1, kickAt = -1, fallAt = -1, failedAt = -1;
  for (int f = 60; f <= kLast; ++f) {
    auto d = dump(f);
    if (seenAt < 0 && fields(d[kGuard], "Enemy")["isDetected"].get<bool>()) seenAt = f;
    if (kickAt < 0 && d["DummyEnemy"]["activeSelf"].get<bool>()) kickAt = f;
    if (fallAt < 0 && fields(d["DummyPlayer/Figure"], "AnimationController")["state"] == "Fall") fallAt = f;
    if (failedAt < 0 && d["Canvas/FailedDialog"]["activeSelf"].get<bool>()) failedAt = f;
  }
  ASSERT_GT(seenAt, 60) << "the guard never saw the player";
  ASSERT_GT(kickAt, seenAt);
  ASSERT_GT(fallAt, kickAt) << "the caught player falls at the kick, not before";
  ASSERT_GT(failedAt, fallAt);

  const float patrolSpeed = fields(dump(seenAt - 1)[kGuard], "NavAgent")["speed"];
  const json coneColour = fields(dump(seenAt - 1)[kCone], "MeshRenderer")["color"];
  const json alertColour = fields(dump(seenAt)[kGuard], "Enemy")["alertColor"];

  // The alert: the mark over the guard, the guard stopped, the cone flashing between its own
  // colour and red, the player caught where he stood.
  int red = 0, own = 0;
  for (int f = seenAt; f < seenAt + 45; ++f) {
    auto d = dump(f);
    ASSERT_TRUE(d["Level0/Guards/Guard1/Alert"]["activeSelf"].get<bool>()) << f;
    ASSERT_TRUE(d[kCone]["activeSelf"].get<bool>()) << "the cone shows through the alert, " << f;
    EXPECT_TRUE(fields(d[kGuard], "NavAgent")["isStopped"].get<bool>()) << f;
    EXPECT_FALSE(d["Player"]["activeSelf"].get<bool>());
    EXPECT_EQ(fields(d["DummyPlayer/Figure"], "AnimationController")["state"], "Stand") << f;
    const json c = fields(d[kCone], "MeshRenderer")["color"];
    red += c == alertColour;
    own += c == coneColour;
  }
  EXPECT_GT(red, 10);
  EXPECT_GT(own, 10) << "it flashes";
  EXPECT_NE(read(dir_ / "run.log").find("Player"), std::string::npos) << "the seen object is logged";

  // Then the cut to the guard and the run, faster than the patrol, before the kick.
  int runAt = -1;
  for (int f = seenAt; f < kickAt && runAt < 0; ++f)
    if (fields(dump(f)[kGuard], "AnimationController")["state"] == "Run") runAt = f;
  ASSERT_GT(runAt, seenAt) << "the guard runs to the player";
  auto running = dump(runAt);
  EXPECT_FALSE(running[kCone]["activeSelf"].get<bool>());
  EXPECT_EQ(fields(running["CameraRig/Camera"], "CameraFollow")["player"], kGuard);
  EXPECT_FALSE(fields(running[kGuard], "NavAgent")["isStopped"].get<bool>());
  EXPECT_GT(fields(running[kGuard], "NavAgent")["speed"].get<float>(), 2.0f * patrolSpeed);

  // The caught player stands up to the kick and falls at it; the dialog says why.
  for (int f = seenAt; f < fallAt; ++f)
    ASSERT_EQ(fields(dump(f)["DummyPlayer/Figure"], "AnimationController")["state"], "Stand") << f;
  EXPECT_EQ(fields(dump(fallAt)["CameraRig/Camera"], "CameraFollow")["player"], "DummyPlayer/Figure");
  auto failed = dump(kLast);
  EXPECT_EQ(fields(failed["Canvas/FailedDialog/Safe/Text"], "Text")["text"],
            "You were seen! Stay out of the yellow cones!");
}

TEST_F(SeenFeedbackRunTest, ALevelLostByItsCountdownSaysTheTimeRanOut) {
  // Level 1 gives 75 s. The player stays at the start, out of every cone, and lets them run out;
  // frames of a third of a second make it quick. Its offer of extra time is either left to run
  // out (248 frames) or declined.
  struct Case {
    const char* what;
    json events;
  };
  const Case cases[] = {
      {"the offer runs out", json::parse(R"([{"frame": 5, "click": "Canvas/ObjectiveDialog"}])")},
      {"the offer is declined", json::parse(R"([{"frame": 5, "click": "Canvas/ObjectiveDialog"},
          {"frame": 260, "click": "Canvas/ExtraTimeOffer/Safe/NoThanks"}])")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(c.events, 620, {250, 620}, "--pref SelectedLevel=1 --pref TotalLevelsUnlocked=1 --dt 0.3333");
    ASSERT_TRUE(dump(250)["Canvas/ExtraTimeOffer"]["activeSelf"].get<bool>()) << "the time ran out";
    auto d = dump(620);
    ASSERT_TRUE(d["Canvas/FailedDialog"]["activeSelf"].get<bool>());
    EXPECT_FALSE(fields(d["Level1/Guards/Guard1"], "Enemy")["isDetected"].get<bool>());
    EXPECT_EQ(fields(d["Canvas/FailedDialog/Safe/Text"], "Text")["text"],
              "Out of time! Reach the goal before the clock runs out.");
  }
}

}  // namespace
