// End to end on level 0 of "Level 3": a player caught by a guard gets "How you were seen" on the
// failed dialog; it plays the seconds before the sighting from above and stops on the sighting
// with the guard's cone and the line of sight drawn; closed, it gives back the failed dialog with
// the level exactly as it stood, and Retry still reloads the level. A level lost to its clock has
// no such button. The close button stays clear of the banner and inside the safe area.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/AdOverlay.h"
#include "app/Runtime.h"
#include "engine/core/Engine.h"
#include "engine/platform/AdClient.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/render/GlFixture.h"
#include "tests/engine/render/PngReader.h"
#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Dump = std::map<std::string, json>;

const char* const kSeen = "Canvas/FailedDialog/Safe/Seen";
const char* const kPlayback = "Canvas/SeenPlayback";

class SightingPlaybackRunTest : public sightline::support::AppRunTest {
 protected:
  static std::string read(const fs::path& p) { return sightline::support::readText(p); }
  void run(const json& events, int frames, const std::vector<int>& dumps, const std::string& args = "",
           const std::vector<int>& shots = {}) {
    std::ofstream(dir_ / "input.json") << json{{"events", events}}.dump();
    std::string all = "--scene \"Level 3\" --log " + (dir_ / "run.log").string() + " --input " +
                      (dir_ / "input.json").string() + " --frames " + std::to_string(frames) + " " + args;
    for (int f : dumps)
      all += " --dump " + std::to_string(f) + ":" + (dir_ / (std::to_string(f) + ".json")).string();
    for (int f : shots)
      all += " --screenshot " + std::to_string(f) + ":" + (dir_ / (std::to_string(f) + ".png")).string();
    // The software GL driver leaks a few bytes at exit, which the leak checker would call a failure.
    const std::string env = shots.empty() ? "" : "ASAN_OPTIONS=detect_leaks=0 ";
    ASSERT_EQ(runSightline(all, gameAssets(), dir_ / "data", {}, env), 0) << read(dir_ / "err.txt");
  }
  Dump dump(int frame) const {
    return sightline::support::objectsByPath(
        sightline::support::readJson(dir_ / (std::to_string(frame) + ".json")));
  }
  static json fields(const json& object, const std::string& type) {
    return sightline::support::fieldsOf(object, type);
  }
  static bool active(Dump& d, const std::string& path) {
    EXPECT_TRUE(d.count(path)) << "no object " << path << " in the dump";
    return d.count(path) && d[path]["activeInHierarchy"].get<bool>();
  }
  static int stageObjects(const Dump& d) {
    int n = 0;
    for (const auto& [path, o] : d) n += path.rfind("SightingStage", 0) == 0;
    return n;
  }
};

// Straight up the yard into the guard's cone, from far enough away that the line of sight is long.
json caughtWalk() {
  return json::parse(R"([
    {"frame": 10, "click": "Canvas/ObjectiveDialog"},
    {"frame": 12, "axis": "Vertical", "value": 1},
    {"frame": 150, "axis": "Vertical", "value": 0}])");
}
json click(int frame, const std::string& path) {
  return {{"frame", frame}, {"click", path}};
}

// Where a point of the level lands in the picture, seen through the stage's camera looking
// straight down (screen up is +Z, right is +X); rows from the top.
struct Projection {
  double cx, cz, height, tanHalf, width, rows;
  std::pair<int, int> pixel(double x, double z) const {
    const double aspect = width / rows;
    const double nx = (x - cx) / (height * tanHalf * aspect);
    const double ny = (z - cz) / (height * tanHalf);
    return {static_cast<int>(std::lround((nx + 1.0) * 0.5 * width)),
            static_cast<int>(std::lround((1.0 - ny) * 0.5 * rows))};
  }
};

// Whether a pixel within `reach` of (x, y) passes `match`.
template <class Match>
bool near(const engine::test::Picture& p, std::pair<int, int> at, int reach, Match match) {
  for (int y = at.second - reach; y <= at.second + reach; ++y)
    for (int x = at.first - reach; x <= at.first + reach; ++x) {
      if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + x) * 4;
      if (match(p.rgba[i], p.rgba[i + 1], p.rgba[i + 2])) return true;
    }
  return false;
}

TEST_F(SightingPlaybackRunTest, ACaughtPlayerSeesHowAndTheFailedDialogComesBackWorking) {
  {
    const auto gl = engine::test::OffscreenRenderer::open(8, 8);
    if (!gl.window) SIGHTLINE_GL_MISSING(gl.error);
  }
  // Seen at about frame 166, the dialog is up by 560. The playback of up to 4 s at half speed
  // stands on the sighting within 8 s (480 frames) of the click.
  constexpr int kOpen = 560, kFrozen = 1060, kClose = 1070, kRetry = 1080, kLast = 1140;
  json events = caughtWalk();
  events.push_back(click(kOpen, kSeen));
  events.push_back(click(kClose, "Canvas/SeenPlayback/Safe/Bar/Close"));
  events.push_back(click(kRetry, "Canvas/FailedDialog/Safe/Retry"));
  run(events, kLast, {kOpen - 1, kOpen, kOpen + 60, kFrozen, kClose - 1, kClose, kLast}, "", {kFrozen});

  // The button is there after the sighting; the recorder says who saw the player, from where.
  Dump before = dump(kOpen - 1);
  ASSERT_TRUE(active(before, "Canvas/FailedDialog"));
  ASSERT_TRUE(active(before, kSeen)) << "a sighting lost the level: the dialog offers its playback";
  EXPECT_EQ(fields(before[kSeen + std::string("/Label")], "Text")["text"], "How you were seen");
  const json rec = fields(before["Canvas"], "SightingRecorder");
  ASSERT_TRUE(rec["seen"].get<bool>());
  EXPECT_EQ(rec["seenBy"], "Level0/Guards/Guard1");
  EXPECT_EQ(stageObjects(before), 0) << "nothing of the playback exists before it is opened";

  // Open: the dialog gives way to the playback, the level holds still behind it.
  Dump opened = dump(kOpen);
  EXPECT_FALSE(active(opened, "Canvas/FailedDialog"));
  EXPECT_TRUE(active(opened, kPlayback));
  EXPECT_EQ(opened["$"]["timeScale"].get<double>(), 0.0);
  EXPECT_GT(stageObjects(opened), 10) << "the stage copies the level's scenery";
  Dump playing = dump(kOpen + 60);
  EXPECT_FALSE(fields(playing[kPlayback], "SightingPlayback")["frozen"].get<bool>()) << "still playing";
  EXPECT_FALSE(active(playing, "SightingStage/SightLine")) << "the line of sight waits for the sighting";
  // The level is held (time scale 0), yet the replayed player walks rather than glides.
  EXPECT_EQ(sightline::support::componentOf(playing["SightingStage/Player"], "Figure")["state"]["pose"],
            "walk");
  EXPECT_EQ(fields(playing["Canvas/SeenPlayback/Safe/Bar/Caption"], "Text")["text"],
            "Before you were seen, at half speed");

  // Frozen on the sighting: the guard stands where it looked from, the player where he was seen.
  Dump frozen = dump(kFrozen);
  ASSERT_TRUE(fields(frozen[kPlayback], "SightingPlayback")["frozen"].get<bool>());
  EXPECT_EQ(fields(frozen["Canvas/SeenPlayback/Safe/Bar/Caption"], "Text")["text"],
            "Seen! The red line is what the guard saw");
  const json eye = rec["seenFrom"], you = rec["seenPlayerAt"];
  const json guardOnStage = frozen["SightingStage/Guard1"]["position"];
  const json youOnStage = frozen["SightingStage/Player"]["position"];
  EXPECT_NEAR(guardOnStage[0].get<double>(), eye[0].get<double>(), 1e-3);
  EXPECT_NEAR(guardOnStage[2].get<double>(), eye[2].get<double>(), 1e-3);
  EXPECT_NEAR(youOnStage[0].get<double>(), you[0].get<double>(), 1e-3);
  EXPECT_NEAR(youOnStage[2].get<double>(), you[2].get<double>(), 1e-3);
  const double ex = eye[0], ez = eye[2], px = you[0], pz = you[2];
  ASSERT_GT(std::hypot(px - ex, pz - ez), 2.0) << "seen from afar, so the line is long enough to find";

  // The picture: the line's colour halfway along it, the cone's beside it inside the cone.
  const auto picture = engine::test::readPng((dir_ / (std::to_string(kFrozen) + ".png")).string());
  ASSERT_GT(picture.width, 0);
  const json camera = frozen["SightingStage/Camera"];
  const double stageY = frozen["SightingStage"]["position"][1];
  const Projection view{camera["position"][0],
                        camera["position"][2],
                        camera["position"][1].get<double>() - stageY,
                        std::tan(fields(camera, "Camera")["fieldOfView"].get<double>() * 0.5 * M_PI / 180.0),
                        static_cast<double>(picture.width),
                        static_cast<double>(picture.height)};
  const auto red = [](int r, int g, int b) { return r > 215 && g < 70 && b < 80; };
  const auto yellow = [](int r, int g, int b) { return r > 215 && g > 170 && b < 120; };
  EXPECT_TRUE(near(picture, view.pixel((ex + px) / 2, (ez + pz) / 2), 4, red)) << "the line of sight";
  // The guard's facing at the sighting, turned a little away from the line of sight: inside the
  // cone, clear of the line.
  const double yaw = frozen["SightingStage/Guard1"]["rotation"][1].get<double>() * M_PI / 180.0;
  const double toYou = std::atan2(px - ex, pz - ez);
  const double side = std::remainder(toYou - yaw, 2.0 * M_PI) > 0 ? -1.0 : 1.0;
  const double inside = yaw + side * 10.0 * M_PI / 180.0;
  const double reach = 0.5 * fields(frozen["Level0/Guards/Guard1"], "Enemy")["viewRadius"].get<double>();
  EXPECT_TRUE(
      near(picture, view.pixel(ex + std::sin(inside) * reach, ez + std::cos(inside) * reach), 4, yellow))
      << "the guard's cone";
  EXPECT_FALSE(
      near(picture, view.pixel(ex + std::sin(inside) * reach, ez + std::cos(inside) * reach), 4, red));

  // Closed: the failed dialog as it was, the level exactly where it stood when the playback
  // opened, the stage gone and the dialog's pace back.
  Dump closed = dump(kClose);
  EXPECT_TRUE(active(closed, "Canvas/FailedDialog"));
  EXPECT_FALSE(active(closed, kPlayback));
  EXPECT_TRUE(active(closed, kSeen));
  EXPECT_EQ(closed["$"]["timeScale"].get<double>(), 0.01);
  EXPECT_EQ(stageObjects(closed), 0);
  Dump held = dump(kClose - 1);
  for (const auto& [path, o] : opened) {
    if (path.rfind("SightingStage", 0) == 0 || path.rfind("Canvas", 0) == 0 || path == "$") continue;
    ASSERT_TRUE(held.count(path)) << path;
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(held[path]["position"][axis].get<double>(), o["position"][axis].get<double>(), 1e-4)
          << path << " moved while the playback held the level";
    EXPECT_EQ(held[path]["activeSelf"], o["activeSelf"]) << path;
  }
  EXPECT_EQ(held["$"]["time"], opened["$"]["time"]);
  for (const char* button : {"Retry", "Skip", "Home"}) {
    const std::string path = std::string("Canvas/FailedDialog/Safe/") + button;
    EXPECT_TRUE(active(closed, path)) << path;
    EXPECT_EQ(fields(closed[path], "Button"), fields(before[path], "Button")) << path;
  }

  // Retry reloads level 0 from its start.
  Dump again = dump(kLast);
  EXPECT_EQ(again["$"]["scene"], "Level 3");
  EXPECT_TRUE(active(again, "Level0"));
  EXPECT_TRUE(active(again, "Player"));
  EXPECT_TRUE(active(again, "Canvas/ObjectiveDialog"));
  EXPECT_FALSE(active(again, "Canvas/FailedDialog"));
  EXPECT_FALSE(active(again, kSeen));
  EXPECT_FALSE(fields(again["Canvas"], "SightingRecorder")["seen"].get<bool>()) << "a new play, a new ring";
}

TEST_F(SightingPlaybackRunTest, BackFromThePlaybackIsTheFailedDialogAndHomeStillWorks) {
  constexpr int kOpen = 560, kBack = 620, kHome = 630, kLast = 700;
  json events = caughtWalk();
  events.push_back(click(kOpen, kSeen));
  events.push_back({{"frame", kBack}, {"key", "Escape"}});
  events.push_back(click(kHome, "Canvas/FailedDialog/Safe/Home"));
  run(events, kLast, {kBack, kLast});
  Dump back = dump(kBack);
  EXPECT_TRUE(active(back, "Canvas/FailedDialog"));
  EXPECT_FALSE(active(back, kPlayback));
  EXPECT_FALSE(active(back, "Canvas/PauseDialog")) << "back closes the playback; it does not pause";
  EXPECT_EQ(back["$"]["timeScale"].get<double>(), 0.01);
  EXPECT_EQ(dump(kLast)["$"]["scene"], "MainMenu");
}

TEST_F(SightingPlaybackRunTest, ALevelLostToItsClockHasNoPlayback) {
  // Level 1 gives 75 s; the player stays at the start, out of every cone, and declines more time.
  const json events = json::parse(R"([{"frame": 5, "click": "Canvas/ObjectiveDialog"},
      {"frame": 260, "click": "Canvas/ExtraTimeOffer/Safe/NoThanks"}])");
  run(events, 300, {300}, "--pref SelectedLevel=1 --pref TotalLevelsUnlocked=1 --dt 0.3333");
  Dump d = dump(300);
  ASSERT_TRUE(active(d, "Canvas/FailedDialog"));
  EXPECT_EQ(fields(d["Canvas/FailedDialog/Safe/Text"], "Text")["text"],
            "Out of time! Reach the goal before the clock runs out.");
  EXPECT_FALSE(active(d, kSeen)) << "nobody saw the player: nothing to show";
  EXPECT_FALSE(fields(d["Canvas"], "SightingRecorder")["seen"].get<bool>());
}

// The failed dialog's button and the playback's close button on every device profile: clear of the banner's
// strip at the bottom and inside the safe area (the notch).
class SightingPlaybackLayoutTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SightingPlaybackLayoutTest, ItsButtonsAreClearOfTheBannerAndTheNotch) {
  app::RuntimeConfig config;
  config.assetsRoot = std::filesystem::path(SIGHTLINE_SOURCE_DIR) / "assets";
  config.consoleLog = false;
  config.network = "offline";
  config.launchPages = false;
  app::Runtime runtime(config);
  runtime.openStore();
  engine::Engine& e = runtime.engine();
  engine::Screen::install(e, GetParam());
  engine::SceneManager::of(e).loadScene("Level 3");
  for (int i = 0; i < 3; ++i) e.step(1.0 / 60.0);
  const auto& screen = engine::Screen::of(e);
  const engine::Vec2 size{static_cast<float>(screen.width()), static_cast<float>(screen.height())};
  const float bannerTop = app::bannerStrip(*e.findService<engine::AdClient>(), size, screen.safeArea()).max.y;
  const auto safe = screen.safeArea();
  const auto expectClear = [&](const char* path) {
    const auto r = engine::UiSystem::of(e).screenRectOf(e, *e.find(path));
    ASSERT_TRUE(r.has_value()) << path;
    EXPECT_GT(r->min.y, bannerTop) << path;
    EXPECT_GE(r->min.x, safe.x - 0.5f) << path;
    EXPECT_LE(r->max.x, safe.x + safe.width + 0.5f) << path;
    EXPECT_LE(r->max.y, safe.y + safe.height + 0.5f) << path << " reaches under the notch";
  };
  // The failed dialog with its button shown, as after a sighting.
  e.find("Canvas/FailedDialog")->setActive(true);
  e.find(kSeen)->setActive(true);
  e.step(1.0 / 60.0);
  expectClear(kSeen);
  e.find("Canvas/FailedDialog")->setActive(false);
  engine::SceneObject* playback = e.find(kPlayback);
  ASSERT_NE(playback, nullptr);
  playback->setActive(true);  // nothing recorded yet: it says so and shows its frame
  e.step(1.0 / 60.0);
  for (const char* path : {"Canvas/SeenPlayback/Safe/Bar/Close", "Canvas/SeenPlayback/Safe/Bar/Caption"})
    expectClear(path);
  EXPECT_EQ(e.find("Canvas/SeenPlayback/Safe/Bar/Caption")->getComponent<engine::Text>()->text,
            "Nothing was recorded for this level");
}

INSTANTIATE_TEST_SUITE_P(Profiles, SightingPlaybackLayoutTest,
                         ::testing::Values("phone", "notch", "desktop"));

}  // namespace
