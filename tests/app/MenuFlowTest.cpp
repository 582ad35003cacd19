// End to end through the real menus: the splash hands over to the main menu after three
// seconds, scripted clicks reach the level selection and level 0 and come back, the event log
// keeps the level start, and an offline start shows the offline panel.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;

class MenuFlowTest : public sightline::support::AppRunTest {
 protected:
  // Runs sightline on the game's own assets with a private data directory and a simulated
  // network, so nothing leaves the machine.
  int run(const std::string& args) { return runSightline(args, gameAssets(), dir_ / "data"); }
  std::string read(const fs::path& file) const { return sightline::support::readText(file); }
  std::string dumpAt(int frame) const {
    return " --dump " + std::to_string(frame) + ":" + path(frame).string();
  }
  fs::path path(int frame) const { return dir_ / ("d" + std::to_string(frame) + ".json"); }
  nlohmann::json dump(int frame) const { return nlohmann::json::parse(read(path(frame))); }
  const nlohmann::json* object(const nlohmann::json& d, const std::string& objectPath) const {
    return sightline::support::findObject(d, objectPath);
  }
  void script(const std::string& events) const {
    std::ofstream(dir_ / "input.json") << R"({"events": [)" << events << "]}";
  }
};

TEST_F(MenuFlowTest, FromTheSplashToLevelZeroAndBack) {
  script(R"({"frame": 190, "click": "Canvas/Safe/Play"},
            {"frame": 210, "click": "Canvas/Safe/Back"},
            {"frame": 230, "click": "Canvas/Safe/Play"},
            {"frame": 250, "click": "Canvas/Safe/Levels/Level0"})");
  ASSERT_EQ(run("--network online --frames 700 --input " + (dir_ / "input.json").string() + " --log " +
                (dir_ / "log.txt").string() + dumpAt(170) + dumpAt(185) + dumpAt(200) + dumpAt(220) +
                dumpAt(240) + dumpAt(300) + dumpAt(700)),
            0)
      << read(dir_ / "err.txt");
  EXPECT_EQ(dump(170)["scene"], "Splash");
  EXPECT_EQ(dump(185)["scene"], "MainMenu");
  EXPECT_EQ(dump(185)["store"]["TotalCoinsEarned"], "10000");
  EXPECT_EQ(dump(200)["scene"], "LevelSelection");
  EXPECT_EQ(dump(220)["scene"], "MainMenu");
  EXPECT_EQ(dump(240)["scene"], "LevelSelection");
  const auto last = dump(300);
  EXPECT_EQ(last["store"]["SelectedLevel"], "0");

  // The level start reached the event log in the data directory, and --events prints it.
  const std::string events = read(dir_ / "data" / "events.log");
  EXPECT_NE(events.find("\tlevel_started_LevelSelection_0\n"), std::string::npos) << events;
  ASSERT_EQ(run("--events"), 0);
  EXPECT_NE(read(dir_ / "out.txt").find("level_started_LevelSelection_0"), std::string::npos);
  // The ad client started once the network was there, and the app key never reached the log.
  const std::string log = read(dir_ / "log.txt");
  EXPECT_NE(log.find("AdClient: initialised"), std::string::npos);
  EXPECT_EQ(log.find("simulated-app-key"), std::string::npos);

  if (!fs::exists(fs::path(SIGHTLINE_SOURCE_DIR) / "assets/scenes/level3.json"))
    GTEST_SKIP() << "the gameplay scene \"Level 3\" is not in the assets yet";
  // The interstitial asked for when the load starts holds the game's frames while it shows, so
  // the level arrives a few seconds later.
  EXPECT_EQ(dump(700)["scene"], "Level 3");
}

TEST_F(MenuFlowTest, TheSoundButtonAndTheCharacterStoreWorkFromTheirScenes) {
  script(R"({"frame": 186, "click": "Canvas/Safe/Sound"},
            {"frame": 190, "click": "Canvas/Safe/Play"},
            {"frame": 210, "click": "Canvas/Safe/Store"},
            {"frame": 230, "click": "Canvas/Safe/Right"},
            {"frame": 240, "click": "Canvas/Safe/Buy"})");
  ASSERT_EQ(run("--network online --frames 250 --input " + (dir_ / "input.json").string() + dumpAt(187) +
                dumpAt(250)),
            0)
      << read(dir_ / "err.txt");
  const auto menu = dump(187);
  const auto* face = object(menu, "Canvas/Safe/Sound/Icon");
  ASSERT_NE(face, nullptr);
  EXPECT_EQ((*face)["components"][1]["fields"]["sprite"], "SoundOff") << face->dump();

  const auto store = dump(250);
  EXPECT_EQ(store["scene"], "CharacterStore");
  EXPECT_EQ(store["store"]["UnlockedPlayer0"], "1");
  EXPECT_EQ(store["store"]["UnlockedPlayer1"], "1");
  EXPECT_EQ(store["store"]["TotalCoinsEarned"], "8500") << "10,000 coins less the 1,500 of character 1";
  const auto* select = object(store, "Canvas/Safe/Select");
  ASSERT_NE(select, nullptr);
  EXPECT_TRUE((*select)["activeSelf"].get<bool>());
}

TEST_F(MenuFlowTest, OfflineTheOfflinePanelShowsFromTheFirstFrameAndAdsWait) {
  ASSERT_EQ(
      run("--network offline --frames 120 --log " + (dir_ / "log.txt").string() + dumpAt(1) + dumpAt(120)), 0)
      << read(dir_ / "err.txt");
  for (int frame : {1, 120}) {
    const auto d = dump(frame);
    const auto* panel = object(d, "InternetChecker/OfflinePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE((*panel)["activeSelf"].get<bool>()) << frame;
  }
  EXPECT_EQ(read(dir_ / "log.txt").find("AdClient: "), std::string::npos);
}

TEST_F(MenuFlowTest, OnlineTheOfflinePanelStaysHidden) {
  ASSERT_EQ(run("--network online --frames 2" + dumpAt(2)), 0) << read(dir_ / "err.txt");
  const auto d = dump(2);
  const auto* panel = object(d, "InternetChecker/OfflinePanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE((*panel)["activeSelf"].get<bool>());
}

TEST_F(MenuFlowTest, BadNetworkAndFillOptionsAreRefused) {
  EXPECT_EQ(run("--network sometimes"), 2);
  EXPECT_NE(read(dir_ / "err.txt").find("--network"), std::string::npos);
  EXPECT_EQ(run("--ads-fill 1.5"), 2);
  EXPECT_NE(read(dir_ / "err.txt").find("--ads-fill"), std::string::npos);
}

TEST_F(MenuFlowTest, WithNoFillTheInterstitialRequestsFailAndAreLogged) {
  ASSERT_EQ(run("--network online --ads-fill 0 --frames 120 --log " + (dir_ / "log.txt").string()), 0)
      << read(dir_ / "err.txt");
  const std::string log = read(dir_ / "log.txt");
  EXPECT_NE(log.find("ad-glue: I got InterstitialAdLoadFailedEvent, code: 510"), std::string::npos) << log;
}

}  // namespace
