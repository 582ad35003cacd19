// End to end through the character store: a character bought and selected there is the one that
// plays (its colours and its hat on the player), and the caught sequence's dummy wears it too.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test turns its scenario into command-line arguments, runs the game to the end with run(),
// and then judges it by the JSON dumps left in dir_. Scripted clicks or --pref values set up the
// choice of character, and helpers look up objects in the dumps by path. Dumps are named by frame
// number alone, so a later run that dumps the same frame replaces the earlier file and must be
// read after the earlier checks. Runs within one test also use the same data directory.
class StoreCharacterRunTest : public sightline::support::AppRunTest {
 protected:
  int run(const std::string& args) {
    return runSightline("--network offline " + args, gameAssets(), dir_ / "data");
  }
  std::string read(const fs::path& file) const { return sightline::support::readText(file); }
  fs::path dumpPath(int frame) const { return dir_ / ("d" + std::to_string(frame) + ".json"); }
  // The leading space lets several requests be chained onto one argument string, as the first test
  // does with four frames.
  std::string dumpAt(int frame) const {
    return " --dump " + std::to_string(frame) + ":" + dumpPath(frame).string();
  }
  // Text that is not valid JSON makes parse throw, so a broken dump ends the test here and not at
  // a later expectation.
  json dump(int frame) const { return json::parse(read(dumpPath(frame))); }
  static const json* object(const json& d, const std::string& path) {
    return sightline::support::findObject(d, path);
  }
  // Returns a copy of the colour, so a temporary such as dump(5) can be passed directly. A missing
  // object, or one without a Figure component, gives JSON null, which never equals an expected
  // colour array.
  static json figureColor(const json& d, const std::string& path) {
    if (const json* o = object(d, path))
      for (const auto& c : (*o)["components"])
        if (c["type"] == "Figure") return c["fields"]["bodyColor"];
    return nullptr;
  }
  // Takes the bare event objects, separated by commas, and wraps them in the array. The stream is
  // a temporary that closes at the end of its statement, so the file is complete before the game
  // reads it. The name is fixed, so a second call would overwrite the first script.
  std::string script(const std::string& events) const {
    const fs::path file = dir_ / "input.json";
    std::ofstream(file) << R"({"events": [)" << events << "]}";
    return " --input " + file.string();
  }
};

TEST_F(StoreCharacterRunTest, TheCharacterBoughtAndSelectedInTheStoreIsThePlayer) {
  // Main menu -> level selection -> store: two characters on, buy, select -> level selection -> level 0.
  const std::string input = script(R"({"frame": 5, "click": "Canvas/Safe/Play"},
      {"frame": 40, "click": "Canvas/Safe/Store"},
      {"frame": 80, "click": "Canvas/Safe/Right"},
      {"frame": 82, "click": "Canvas/Safe/Right"},
      {"frame": 86, "click": "Canvas/Safe/Buy"},
      {"frame": 90, "click": "Canvas/Safe/Select"},
      {"frame": 130, "click": "Canvas/Safe/Levels/Level0"})");
  // Each dump sits between scripted clicks: 70 after Store at 40, 88 between Buy at 86 and Select
  // at 90, 120 before the level click at 130. Moving a click means moving the dump that checks it.
  ASSERT_EQ(
      run("--scene MainMenu --frames 200" + input + dumpAt(70) + dumpAt(88) + dumpAt(120) + dumpAt(200)), 0)
      << read(dir_ / "err.txt");
  EXPECT_EQ(dump(70)["scene"], "CharacterStore");
  const json bought = dump(88);
  // Characters count from 0, so two clicks on Right reach index 2. Store values are dumped as
  // strings, hence "1" and not 1.
  EXPECT_EQ(bought["store"]["UnlockedPlayer2"], "1");
  EXPECT_EQ(bought["store"]["TotalCoinsEarned"], "8000") << "10000 less the third character's 2000";
  EXPECT_EQ(dump(120)["store"]["currentSelectedPlayer"], "2");

  const json level = dump(200);
  // The button for level 0 leads to the scene named "Level 3"; the number in a scene name is not
  // the level index.
  ASSERT_EQ(level["scene"], "Level 3");
  EXPECT_EQ(figureColor(level, "Player"), json::parse("[0.56, 0.3, 0.78, 1]"));
  EXPECT_NE(object(level, "Player/Hat"), nullptr) << "the third character wears its hat in play";
}

TEST_F(StoreCharacterRunTest, TheStoreOpensOnTheCharacterThatPlaysNow) {
  // One character from the middle and the last one: Right must be active for 2 and inactive for 5,
  // while Left is active for both.
  for (const int chosen : {2, 5}) {
    SCOPED_TRACE(chosen);
    ASSERT_EQ(run("--scene CharacterStore --pref currentSelectedPlayer=" + std::to_string(chosen) +
                  " --pref UnlockedPlayer" + std::to_string(chosen) + "=1 --frames 3" + dumpAt(3)),
              0);
    const json d = dump(3);
    for (int i = 0; i < 6; ++i) {
      const json* c = object(d, "Characters/Character" + std::to_string(i));
      ASSERT_NE(c, nullptr);
      EXPECT_EQ((*c)["activeSelf"].get<bool>(), i == chosen) << i;
    }
    EXPECT_TRUE((*object(d, "Canvas/Safe/Select"))["activeSelf"].get<bool>()) << "an owned character";
    EXPECT_TRUE((*object(d, "Canvas/Safe/Left"))["activeSelf"].get<bool>());
    EXPECT_EQ((*object(d, "Canvas/Safe/Right"))["activeSelf"].get<bool>(), chosen < 5);
  }
}

TEST_F(StoreCharacterRunTest, TheCaughtDummyAndBothGameplayScenesWearTheSelectedCharacter) {
  // Character 3 in the yard ("Level 3") through the caught sequence, and in the warehouse.
  const std::string fixture =
      std::string(SIGHTLINE_SOURCE_DIR) + "/tests/app/fixtures/levels/caught_level0.json";
  ASSERT_EQ(
      run("--scene \"Level 3\" --pref currentSelectedPlayer=3 --frames 300 --input " + fixture + dumpAt(300)),
      0)
      << read(dir_ / "err.txt");
  const json caught = dump(300);
  const json* dummy = object(caught, "DummyPlayer");
  ASSERT_NE(dummy, nullptr);
  ASSERT_TRUE((*dummy)["activeSelf"].get<bool>()) << "the caught sequence is on by frame 300";
  // The dummy carries its Figure on a child object, while the player carries it on its own root,
  // so the paths differ.
  EXPECT_EQ(figureColor(caught, "DummyPlayer/Figure"), json::parse("[0.3, 0.3, 0.36, 1]"));
  EXPECT_NE(object(caught, "DummyPlayer/Figure/Hat"), nullptr);

  ASSERT_EQ(
      run("--scene \"Level 2\" --pref SelectedLevel=7 --pref currentSelectedPlayer=4 --frames 5" + dumpAt(5)),
      0);
  // Must be checked before the next run, which writes its own dump of frame 5 over this one.
  EXPECT_EQ(figureColor(dump(5), "Player"), json::parse("[0.98, 0.6, 0.14, 1]"));

  // A stored index the store never offered plays the first character and says so.
  ASSERT_EQ(run("--scene \"Level 3\" --pref currentSelectedPlayer=42 --frames 5 --log " +
                (dir_ / "log.txt").string() + dumpAt(5)),
            0);
  EXPECT_EQ(figureColor(dump(5), "Player"), json::parse("[0.16, 0.42, 0.98, 1]"));
  EXPECT_NE(read(dir_ / "log.txt").find("no character 42"), std::string::npos);
}

}  // namespace
