// End to end: what a tester reads from a run beside the objects' fields. Dumps carry agents'
// destinations, built meshes, sources' playback, the ad client, the network, the screen and the
// physics steps; debug lines mark the game's moments; scripts change the network and the screen
// mid-run; the touch-only device ignores the stick; the simulated platform's options take effect.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;
using sightline::support::componentOf;
using sightline::support::fieldsOf;
using sightline::support::findObject;
using sightline::support::Json;
using sightline::support::readText;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Log lines that start with `prefix` and end with `suffix`.
int countLines(const std::string& log, const std::string& prefix, const std::string& suffix) {
  int n = 0;
  for (const auto& line : linesOf(log))
    if (line.rfind(prefix, 0) == 0 && line.size() >= prefix.size() + suffix.size() &&
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
      ++n;
  return n;
}

class RunnerObservationTest : public sightline::support::AppRunTest {
 protected:
  // A run in its own folder `name` (data directory and outputs) on `assets`.
  int run(const std::string& name, const std::string& args, const fs::path& assets) {
    return runSightline(args, assets, dir_ / name / "data", dir_ / name);
  }
  std::string dumpAt(const std::string& name, int frame) const {
    return " --dump " + std::to_string(frame) + ":" +
           (dir_ / name / ("d" + std::to_string(frame) + ".json")).string();
  }
  Json dump(const std::string& name, int frame) const {
    return Json::parse(readText(dir_ / name / ("d" + std::to_string(frame) + ".json")));
  }
  std::string err(const std::string& name) const { return readText(dir_ / name / "err.txt"); }
  std::string log(const std::string& name) const { return readText(dir_ / name / "log.txt"); }
  std::string logOption(const std::string& name) const {
    return " --log " + (dir_ / name / "log.txt").string();
  }
  // Writes {"events": [EVENTS]} and returns " --input FILE".
  std::string script(const std::string& file, const std::string& events) const {
    std::ofstream(dir_ / file) << R"({"events": [)" << events << "]}";
    return " --input " + (dir_ / file).string();
  }
  // The patrol fixture walked into the guard's cone (the README's example).
  std::string walk() const {
    return script(
        "walk.json",
        R"({"frame": 30, "axis": "Vertical", "value": 1}, {"frame": 150, "axis": "Vertical", "value": 0})");
  }
};

TEST_F(RunnerObservationTest, DumpsShowTheGuardsDestinationItsBuiltConeAndThePhysicsSteps) {
  ASSERT_EQ(
      run("patrol", "--scene PatrolFixture --frames 60" + walk() + dumpAt("patrol", 0) + dumpAt("patrol", 60),
          gameAssets()),
      0)
      << err("patrol");
  const Json d = dump("patrol", 60);
  const Json* enemy = findObject(d, "Enemy");
  ASSERT_NE(enemy, nullptr);
  const Json agent = componentOf(*enemy, "NavAgent")["state"];
  ASSERT_EQ(agent["hasPath"], true) << agent;
  // The patrol walks from its first waypoint to the second.
  EXPECT_EQ(agent["destination"], Json::parse("[0.0, 0.0, 3.0]"));
  const Json cone = componentOf(*findObject(d, "Enemy/ViewMesh"), "MeshRenderer")["state"];
  EXPECT_GT(cone["vertices"].get<int>(), 10) << cone;
  EXPECT_GT(cone["triangles"].get<int>(), 5) << cone;
  EXPECT_FALSE(cone.contains("vertexArray")) << "arrays only with --dump-mesh-arrays";
  // One step per 0.02 s of scaled time: a second at full speed is fifty steps.
  EXPECT_EQ(d["services"]["physics"]["steps"], 50) << d["time"];
  EXPECT_EQ(dump("patrol", 0)["services"]["physics"]["steps"], 0);
  EXPECT_EQ(d["services"]["input"]["touchOnly"], false);
  EXPECT_EQ(d["services"]["screen"]["device"], "phone");

  // The arrays of the same cone: as many as counted, and every index names a vertex.
  ASSERT_EQ(
      run("arrays", "--scene PatrolFixture --frames 60 --dump-mesh-arrays" + walk() + dumpAt("arrays", 60),
          gameAssets()),
      0)
      << err("arrays");
  const Json full = componentOf(*findObject(dump("arrays", 60), "Enemy/ViewMesh"), "MeshRenderer")["state"];
  EXPECT_EQ(full["vertices"], cone["vertices"]);
  ASSERT_EQ(full["vertexArray"].size(), cone["vertices"].get<std::size_t>());
  ASSERT_EQ(full["triangleArray"].size(), 3 * cone["triangles"].get<std::size_t>());
  for (const auto& i : full["triangleArray"]) EXPECT_LT(i.get<std::size_t>(), full["vertexArray"].size());
}

TEST_F(RunnerObservationTest, DebugLinesMarkSceneActivationTriggersAndTheOutcomeOnlyWhenAskedFor) {
  const std::string args = "--scene PatrolFixture --frames 600" + walk();
  ASSERT_EQ(run("debug", args + " --log-level debug" + logOption("debug"), gameAssets()), 0) << err("debug");
  const std::string lines = log("debug");
  EXPECT_NE(lines.find("[debug] Scene: activating \"PatrolFixture\" (build index 8, "), std::string::npos)
      << lines;
  EXPECT_NE(lines.find("[debug] GameplayScript_Handler: outcome report: loss (caught) of level 0"),
            std::string::npos)
      << lines;
  EXPECT_GT(countLines(lines, "[debug] Animator on '", "' set"), 0) << lines;
  EXPECT_GT(countLines(lines, "[debug] Animator on '", "'"), 0) << lines;
  EXPECT_NE(lines.find("' consumed by the move to '"), std::string::npos) << lines;

  // The same run at the default level: the same other lines, no debug line.
  ASSERT_EQ(run("info", args + logOption("info"), gameAssets()), 0) << err("info");
  EXPECT_EQ(log("info").find("[debug]"), std::string::npos) << log("info");
  std::string withoutDebug;
  for (const auto& line : linesOf(lines))
    if (line.rfind("[debug]", 0) != 0) withoutDebug += line + "\n";
  EXPECT_EQ(withoutDebug, log("info"));
}

TEST_F(RunnerObservationTest, OnTheTouchOnlyDeviceTheScriptedStickMovesNobody) {
  const std::string args = " --frames 150" + walk();
  ASSERT_EQ(run("phone", "--scene PatrolFixture" + args + dumpAt("phone", 150), gameAssets()), 0)
      << err("phone");
  ASSERT_EQ(run("touch", "--scene PatrolFixture --device touch" + args + dumpAt("touch", 150), gameAssets()),
            0)
      << err("touch");
  const Json moved = (*findObject(dump("phone", 150), "Player"))["position"];
  const Json still = (*findObject(dump("touch", 150), "Player"))["position"];
  EXPECT_GT(moved[2].get<double>(), -7.0) << moved;
  EXPECT_NEAR(still[2].get<double>(), -8.0, 1e-3) << still;
  EXPECT_NEAR(still[0].get<double>(), 0.0, 1e-3) << still;
  EXPECT_EQ(dump("touch", 150)["services"]["input"]["touchOnly"], true);
  EXPECT_EQ(dump("touch", 150)["services"]["screen"]["device"], "touch");
}

TEST_F(RunnerObservationTest, AScriptedNetworkChangeTakesEffectInItsFrame) {
  const std::string events =
      script("net.json", R"({"frame": 10, "network": "offline"}, {"frame": 20, "network": "slow"})");
  const std::string dumps = [&] {
    std::string s;
    for (const int f : {9, 10, 19, 20}) s += dumpAt("sim", f);
    return s;
  }();
  ASSERT_EQ(run("sim", "--frames 20 --network online --ping-ms 120" + events + dumps, fixtureAssets()), 0)
      << err("sim");
  const auto network = [&](int frame) { return dump("sim", frame)["services"]["network"]; };
  EXPECT_EQ(network(9), Json::parse(R"({"reachability": "local area network", "simulated": "online",
                                        "pingMs": 120, "pingsStarted": 0})"));
  EXPECT_EQ(network(10)["reachability"], "not reachable");
  EXPECT_EQ(network(10)["pingMs"], -1);
  EXPECT_EQ(network(19)["simulated"], "offline");
  EXPECT_EQ(network(20)["reachability"], "carrier data network");
  EXPECT_EQ(network(20)["pingMs"], 120) << "--ping-ms holds for every mode that answers";

  // On the machine's own network the change switches the run to a simulated one.
  ASSERT_EQ(
      run("machine", "--frames 10" + events + dumpAt("machine", 9) + dumpAt("machine", 10), fixtureAssets()),
      0)
      << err("machine");
  EXPECT_EQ(dump("machine", 9)["services"]["network"]["simulated"], nullptr);
  EXPECT_EQ(dump("machine", 10)["services"]["network"]["simulated"], "offline");
}

TEST_F(RunnerObservationTest, AScriptedTurnAndResizeRefitTheScreenAndTheSafeArea) {
  const std::string events =
      script("screen.json", R"({"frame": 5, "screen": "landscape"}, {"frame": 8, "screen": [1000, 800]})");
  ASSERT_EQ(run("turn",
                "--scene MainMenu --device notch --frames 8" + events + dumpAt("turn", 4) +
                    dumpAt("turn", 5) + dumpAt("turn", 8),
                gameAssets()),
            0)
      << err("turn");
  const auto screen = [&](int frame) { return dump("turn", frame)["services"]["screen"]; };
  EXPECT_EQ(screen(4), Json::parse(R"({"device": "notch", "width": 1080, "height": 2340,
                                       "safeArea": [0.0, 100.0, 1080.0, 2140.0]})"));
  EXPECT_EQ(screen(5)["width"], 2340);
  EXPECT_EQ(screen(5)["safeArea"], Json::parse("[100.0, 0.0, 2140.0, 1080.0]"));
  EXPECT_EQ(screen(8)["width"], 1000);
  EXPECT_EQ(screen(8)["height"], 800);
  // The menu's safe panel follows in the frame of the change.
  const auto panel = [&](int frame) {
    return fieldsOf(*findObject(dump("turn", frame), "Canvas/Safe"), "SafeAera");
  };
  EXPECT_EQ(panel(4)["safeArea"], screen(4)["safeArea"]);
  EXPECT_EQ(panel(5)["safeArea"], screen(5)["safeArea"]);
}

// The window the pictures are drawn in follows the screen, so a picture after a turn is turned.
TEST_F(RunnerObservationTest, APictureAfterAScriptedTurnIsTakenOnTheTurnedScreen) {
  const std::string events = script("turn.json", R"({"frame": 3, "screen": "landscape"})");
  const fs::path before = dir_ / "before.png", after = dir_ / "after.png";
  // The GL driver leaks a few bytes at exit, which the leak checker would turn into a failed run.
  ASSERT_EQ(runSightline("--scene MainMenu --frames 4" + events + " --screenshot 2:" + before.string() +
                             " --screenshot 4:" + after.string() + dumpAt("pictures", 4),
                         gameAssets(), dir_ / "pictures" / "data", dir_ / "pictures",
                         "ASAN_OPTIONS=detect_leaks=0 "),
            0)
      << err("pictures");
  const auto size = [](const fs::path& png) {
    const std::string bytes = readText(png);
    if (bytes.size() < 24) return std::pair<int, int>{0, 0};
    const auto word = [&](std::size_t at) {
      return (static_cast<unsigned char>(bytes[at]) << 24) |
             (static_cast<unsigned char>(bytes[at + 1]) << 16) |
             (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return std::pair<int, int>{word(16), word(20)};  // the IHDR chunk's width and height
  };
  EXPECT_EQ(size(before), (std::pair<int, int>{1080, 2340}));
  EXPECT_EQ(size(after), (std::pair<int, int>{2340, 1080}));
  EXPECT_EQ(dump("pictures", 4)["services"]["screen"]["width"], 2340);
}

TEST_F(RunnerObservationTest, MenusShowTheMusicTheAdClientAndTheFramesOfTheirEvents) {
  const std::string clicks = script("menus.json", R"({"frame": 190, "click": "Canvas/Safe/Play"},
                                                     {"frame": 250, "click": "Canvas/Safe/Levels/Level0"})");
  const std::string args = "--network online --frames 270" + clicks;
  ASSERT_EQ(
      run("menus", args + dumpAt("menus", 185) + dumpAt("menus", 270) + logOption("menus"), gameAssets()), 0)
      << err("menus");
  const Json menu = dump("menus", 185);
  const Json music = componentOf(*findObject(menu, "SoundManager/Music"), "AudioSource")["state"];
  EXPECT_EQ(music["playing"], true) << music;
  EXPECT_GE(music["playCount"].get<int>(), 1);
  EXPECT_GT(music["time"].get<double>(), 0.0);
  EXPECT_EQ(menu["services"]["audio"]["listenerVolume"], 1.0);
  EXPECT_EQ(menu["services"]["ads"]["initialised"], true) << menu["services"]["ads"];
  // The interstitial of the level's start is on screen ...
  EXPECT_EQ(dump("menus", 270)["services"]["ads"]["fullScreen"], "interstitial");
  EXPECT_EQ(dump("menus", 270)["services"]["ads"]["requests"]["interstitialShows"], 1);
  // ... and the event log says in which frame the level start was sent.
  const std::string events = readText(dir_ / "menus" / "data" / "events.log");
  int sentAt = -1;
  for (const auto& line : linesOf(events))
    if (const auto at = line.find('@');
        at != std::string::npos && line.find("\tlevel_started_LevelSelection_0") == line.find('\t'))
      sentAt = std::stoi(line.substr(at + 1));
  EXPECT_GE(sentAt, 250) << events;
  EXPECT_LT(sentAt, 260) << events;

  // Every show failing, no interstitial reaches the screen; the analytics check answers as told.
  ASSERT_EQ(run("failing",
                args + " --ads-show-fail 1 --analytics-deps missing" + dumpAt("failing", 270) +
                    logOption("failing"),
                gameAssets()),
            0)
      << err("failing");
  EXPECT_EQ(dump("failing", 270)["services"]["ads"]["fullScreen"], "none");
  EXPECT_EQ(dump("failing", 270)["services"]["ads"]["requests"]["interstitialShows"], 0);
  EXPECT_NE(log("failing").find("show failures 100%"), std::string::npos) << log("failing");
  EXPECT_NE(log("failing").find("could not resolve all analytics dependencies: UnavailableMissing"),
            std::string::npos)
      << log("failing");
  EXPECT_EQ(log("menus").find("could not resolve"), std::string::npos);
}

}  // namespace
