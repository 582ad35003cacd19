// End to end through the rig demo scene: reached by its name, a wall fades while the player
// stands behind it, the tour flies to the cone's marker and hands back, P shakes the pivot, and
// the flat cone's rays report the 2D colliders they meet.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RigDemoTest : public sightline::support::AppRunTest {
 protected:
  int run(const std::string& args) { return runSightline(args, gameAssets(), dir_ / "data"); }
  std::string read(const fs::path& file) const { return sightline::support::readText(file); }
  std::string dumpAt(int frame) const {
    return " --dump " + std::to_string(frame) + ":" + path(frame).string();
  }
  fs::path path(int frame) const { return dir_ / ("d" + std::to_string(frame) + ".json"); }
  json dump(int frame) const { return json::parse(read(path(frame))); }
  static const json& object(const json& d, const std::string& objectPath) {
    if (const json* o = sightline::support::findObject(d, objectPath)) return *o;
    throw std::runtime_error("no object " + objectPath);
  }
  static const json& component(const json& o, const std::string& type) {
    for (const auto& c : o["components"])
      if (c["type"] == type) return c;
    throw std::runtime_error("no component " + type);
  }
};

TEST_F(RigDemoTest, WallFadesTourFliesAndHandsBackShakeOnP) {
  // Up past the front wall, then left behind it; the tour button; P after the tour.
  std::ofstream(dir_ / "input.json") << R"({"events": [
    {"frame": 1, "axis": "Vertical", "value": 1.0},
    {"frame": 90, "axis": "Vertical", "value": 0},
    {"frame": 90, "axis": "Horizontal", "value": -1.0},
    {"frame": 166, "axis": "Horizontal", "value": 0},
    {"frame": 230, "click": "Canvas/TourButton"},
    {"frame": 800, "key": "P"}]})";
  ASSERT_EQ(run("--scene rig-demo --frames 802 --input " + (dir_ / "input.json").string() + " --log " +
                (dir_ / "log.txt").string() + dumpAt(220) + dumpAt(450) + dumpAt(790) + dumpAt(802)),
            0)
      << read(dir_ / "err.txt");

  const json behind = dump(220);
  EXPECT_EQ(behind["scene"], "rig-demo");
  const json& camera = object(behind, "CameraRig/Camera");
  const json& view = component(camera, "TopDownCamera");
  EXPECT_EQ(view["fields"]["hitObjects"], json::parse(R"(["WallFront"])"));
  // The sliders drive the camera's height and depth.
  EXPECT_EQ(view["fields"]["height"], 12.0);
  EXPECT_EQ(view["fields"]["depth"], 8.0);

  const json touring = dump(450);
  const json& rig = component(object(touring, "CameraRig"), "CameraParent");
  EXPECT_EQ(rig["fields"]["isMove"], true);
  EXPECT_EQ(component(object(touring, "CameraRig/Camera"), "TopDownCamera")["enabled"], false);
  const json& at = object(touring, "CameraRig/Camera")["position"];
  const json& marker = object(touring, "ConeView")["position"];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[i].get<double>(), marker[i].get<double>(), 1e-3);

  const json back = dump(790);
  EXPECT_EQ(component(object(back, "CameraRig"), "CameraParent")["fields"]["isMove"], false);
  EXPECT_EQ(component(object(back, "CameraRig/Camera"), "TopDownCamera")["enabled"], true);

  const json shaken = dump(802);
  const json& shake = component(object(shaken, "CameraRig"), "ScreenShake");
  // Asked for in frame 800's late step, started in frame 801: two steps of 0.1 off 5.
  EXPECT_NEAR(shake["fields"]["shakeIntensity"].get<double>(), 4.8, 1e-4);

  // The cone's rays meet the box and the circle on its layers, and pass the glass.
  const std::string log = read(dir_ / "log.txt");
  EXPECT_NE(log.find("Pillar"), std::string::npos);
  EXPECT_NE(log.find("Post"), std::string::npos);
  EXPECT_EQ(log.find("Glass"), std::string::npos);
}

}  // namespace
