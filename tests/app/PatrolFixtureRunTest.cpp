// End to end: the patrol fixture level through the real executable. Left alone, the enemy walks
// its route and the level goes on; walked into the enemy's cone, the player is seen, swapped for
// the dummy and kicked, and the failed dialog opens two seconds of scaled time after the kick.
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

class PatrolFixtureRunTest : public sightline::support::AppRunTest {
 protected:
  void SetUp() override {
    AppRunTest::SetUp();
    std::ofstream(dir_ / "walk.json") << R"({"events": [
      {"frame": 30, "axis": "Vertical", "value": 1.0},
      {"frame": 150, "axis": "Vertical", "value": 0}]})";
  }
  // Runs the fixture for `frames` frames with a dump after each frame of `dumpFrames`; the dumps
  // land in a folder of their own per run.
  void run(const std::string& name, int frames, const std::vector<int>& dumpFrames, bool walk) {
    std::string args = "--scene PatrolFixture --frames " + std::to_string(frames) + " --log " +
                       (dir_ / name / "run.log").string();
    if (walk) args += " --input " + (dir_ / "walk.json").string();
    for (int f : dumpFrames) args += " --dump " + std::to_string(f) + ":" + dumpPath(name, f).string();
    ASSERT_EQ(runSightline(args, gameAssets(), dir_ / name / "data", dir_ / name), 0)
        << read(dir_ / name / "err.txt");
  }
  fs::path dumpPath(const std::string& name, int frame) const {
    return dir_ / name / ("d" + std::to_string(frame) + ".json");
  }
  static std::string read(const fs::path& p) { return sightline::support::readText(p); }
  // Objects of a dump by path.
  std::map<std::string, json> objects(const std::string& name, int frame) const {
    return sightline::support::objectsByPath(sightline::support::readJson(dumpPath(name, frame)));
  }
  static json fields(const json& object, const std::string& type) {
    return sightline::support::fieldsOf(object, type);
  }
  // Log lines with exactly this text, whatever the level prefix.
  int logLines(const std::string& name, const std::string& text) const {
    return sightline::support::countLogLines(read(dir_ / name / "run.log"), text);
  }
  static std::vector<int> every(int step, int from, int to) {
    std::vector<int> v;
    for (int f = from; f <= to; f += step) v.push_back(f);
    return v;
  }
};

TEST_F(PatrolFixtureRunTest, LeftAloneTheEnemyWalksItsRouteAndTheLevelGoesOn) {
  const auto frames = every(15, 0, 900);
  run("idle", 900, frames, false);
  float nearest = 100.0f, furthest = -100.0f;
  for (int f : frames) {
    auto o = objects("idle", f);
    const float z = o["Enemy"]["position"][2].get<float>();
    nearest = std::min(nearest, z);
    furthest = std::max(furthest, z);
    ASSERT_TRUE(o["Enemy"]["activeSelf"].get<bool>()) << "frame " << f;
    EXPECT_FALSE(fields(o["Enemy"], "Enemy")["isDetected"].get<bool>()) << "frame " << f;
    EXPECT_TRUE(o["Player"]["activeSelf"].get<bool>()) << "frame " << f;
  }
  EXPECT_NEAR(nearest, 3.0f, 0.05f) << "it reaches the near end of its route";
  EXPECT_NEAR(furthest, 10.0f, 0.05f) << "and walks back to the far end";
  auto last = objects("idle", 900);
  EXPECT_FALSE(last["FailedDialog"]["activeSelf"].get<bool>());
  EXPECT_EQ(last["$"]["timeScale"].get<double>(), 1.0);
  EXPECT_EQ(logLines("idle", "Lose"), 0);
  EXPECT_EQ(logLines("idle", "Player"), 0);
}

TEST_F(PatrolFixtureRunTest,
       WalkedIntoTheConeThePlayerIsCaughtAndTheFailedDialogOpensTwoSecondsAfterTheKick) {
  // A coarse pass finds the moments; the run is deterministic, so a second pass looks closer.
  const auto coarse = every(10, 0, 700);
  run("coarse", 700, coarse, true);
  int seen = -1, kicked = -1, failed = -1;
  for (int f : coarse) {
    auto o = objects("coarse", f);
    if (seen < 0 && fields(o["Enemy"], "Enemy")["isDetected"].get<bool>()) seen = f;
    if (kicked < 0 && fields(o["DummyPlayer/Boom"], "ParticleEffect")["playCount"].get<int>() > 0) kicked = f;
    if (failed < 0 && o["FailedDialog"]["activeSelf"].get<bool>()) failed = f;
  }
  ASSERT_GT(seen, 0) << "the enemy never saw the player";
  ASSERT_GT(kicked, seen);
  ASSERT_GT(failed, kicked);
  EXPECT_EQ(logLines("coarse", "Player"), 1) << "the seen object's name";
  EXPECT_EQ(logLines("coarse", "Lose"), 1);

  std::vector<int> fine = every(1, seen - 9, seen);
  for (int f : every(1, kicked - 9, kicked)) fine.push_back(f);
  for (int f : every(1, failed - 9, failed)) fine.push_back(f);
  run("fine", failed, fine, true);
  auto firstOf = [&](int from, int to, auto&& holds) {
    for (int f = from; f <= to; ++f)
      if (holds(objects("fine", f))) return f;
    return -1;
  };
  const int seenAt = firstOf(
      seen - 9, seen, [&](auto o) { return fields(o["Enemy"], "Enemy")["isDetected"].template get<bool>(); });
  const int kickAt = firstOf(kicked - 9, kicked, [&](auto o) {
    return fields(o["DummyPlayer/Boom"], "ParticleEffect")["playCount"].template get<int>() > 0;
  });
  const int failedAt = firstOf(failed - 9, failed,
                               [&](auto o) { return o["FailedDialog"]["activeSelf"].template get<bool>(); });
  ASSERT_GT(seenAt, 0);
  ASSERT_GT(kickAt, 0);
  ASSERT_GT(failedAt, 0);

  // The dummy swap at the moment he is seen.
  auto atSight = objects("fine", seenAt);
  EXPECT_FALSE(atSight["Player"]["activeSelf"].get<bool>());
  EXPECT_TRUE(atSight["DummyPlayer"]["activeSelf"].get<bool>());
  EXPECT_EQ(atSight["DummyPlayer"]["position"], atSight["Player"]["position"]);
  EXPECT_TRUE(fields(atSight["DummyPlayer"], "AnimationController")["parameters"]["lose"].get<bool>());
  EXPECT_FALSE(atSight["Enemy/ViewMesh"]["activeSelf"].get<bool>());
  EXPECT_EQ(atSight["Hud"]["scale"], json::parse("[0.0, 0.0, 0.0]")) << "the gameplay controls are hidden";
  EXPECT_EQ(fields(atSight["Camera"], "CameraFollow")["player"], "Enemy") << "the camera follows the enemy";

  // The kick: the enemy swapped for the dummy enemy, the camera closer.
  auto atKick = objects("fine", kickAt);
  EXPECT_FALSE(atKick["Enemy"]["activeSelf"].get<bool>());
  EXPECT_TRUE(atKick["DummyEnemy"]["activeSelf"].get<bool>());
  EXPECT_EQ(atKick["DummyEnemy"]["position"], atKick["Enemy"]["position"]);
  EXPECT_EQ(fields(atKick["Camera"], "CameraFollow")["distance"].get<double>(), -3.0);
  EXPECT_EQ(fields(atKick["Camera"], "CameraFollow")["hight"].get<double>(), 5.0);
  EXPECT_EQ(fields(atKick["Camera"], "CameraFollow")["player"], "DummyPlayer")
      << "the kick turns it to the figure";
  EXPECT_FALSE(atKick["FailedDialog"]["activeSelf"].get<bool>()) << "the level is lost only after the kick";

  // Two seconds of scaled time (at 60 frames a second) from the kick action to the failed dialog.
  const double kickTime = objects("fine", kickAt)["$"]["time"].get<double>();
  const double openTime = objects("fine", failedAt)["$"]["time"].get<double>();
  const double beforeTime = objects("fine", failedAt - 1)["$"]["time"].get<double>();
  EXPECT_GE(openTime - kickTime, 2.0 - 1e-6);
  EXPECT_LT(beforeTime - kickTime, 2.0 - 1e-6);
  EXPECT_EQ(failedAt - kickAt, 120);
  EXPECT_EQ(objects("fine", failedAt)["$"]["timeScale"].get<double>(), 0.01);
}

}  // namespace
