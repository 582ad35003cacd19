// The level table: what a good file gives, what each kind of mistake says, and that the game's
// own table agrees with its gameplay scenes, the level selection and the economy it promises.
#include "game/gameplay/LevelTable.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace game::testing {
namespace {

namespace fs = std::filesystem;
// Checks the table in two ways. Short JSON texts go through LevelTable::parse, with good ones read
// back through the accessors and bad ones judged by the exception's message. The game's own
// levels.json goes through readFile and is then held against the scene files and the character
// store, which are read as plain JSON so that the two sides stay independent. All asset paths
// start from this directory in the source tree.
const fs::path kAssets = fs::path(SIGHTLINE_SOURCE_DIR) / "assets";

// A file that can't be opened leaves the stream with nothing to read, so parse throws and the test
// that asked for it fails.
nlohmann::json readJson(const fs::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in);
}

// Keys that begin with an underscore, here "_about" and "_note", pass as remarks, while the error
// cases below show that other unknown keys are refused.
TEST(LevelTable, ReadsScenesRewardsPricesAndTheMainMenu) {
  const LevelTable t = LevelTable::parse(R"({"_about": "x", "mainMenuScene": 4,
      "levels": [{"scene": "Yard", "reward": 10}, {"scene": "Dock", "reward": 25, "_note": "y"}],
      "characterPrices": [0, 70]})",
                                         "t.json");
  ASSERT_EQ(t.count(), 2);
  EXPECT_EQ(*t.sceneOf(1), "Dock");
  // With two levels the valid indices are 0 and 1. One past the end and one before the start both
  // give null instead of an error.
  EXPECT_EQ(t.sceneOf(2), nullptr);
  EXPECT_EQ(t.sceneOf(-1), nullptr);
  EXPECT_EQ(t.rewards(), (std::vector<std::int32_t>{10, 25}));
  EXPECT_EQ(t.characterPrices(), (std::vector<std::int32_t>{0, 70}));
  EXPECT_EQ(t.mainMenuIndex(), 4);
  EXPECT_EQ(LevelTable::parse(R"({"levels": [{"scene": "A", "reward": 0}]})", "t").mainMenuIndex(),
            LevelTable::kDefaultMainMenuIndex);
}

// The second text is a fragment to look for anywhere in the message, so the wording around it can
// change without touching the case.
struct BadCase {
  const char* text;
  const char* says;
};

class LevelTableErrors : public ::testing::TestWithParam<BadCase> {};

// Only std::runtime_error is caught. The JSON library's own exceptions don't derive from it, so a
// parse error that got through untranslated would fail the test.
TEST_P(LevelTableErrors, NameTheFileAndWhatIsWrong) {
  try {
    LevelTable::parse(GetParam().text, "assets/levels.json");
    FAIL() << "no error for " << GetParam().text;
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the prefix.
    EXPECT_EQ(what.rfind("assets/levels.json: ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().says), std::string::npos) << what;
  }
}

// Levels are counted from 0 in the messages, so an empty scene name in the second entry is
// reported as level 1. A missing list and an empty one share one message.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, LevelTableErrors,
    ::testing::Values(
        BadCase{R"({"levels": [)", "not valid JSON"}, BadCase{"[]", "one JSON object"},
        BadCase{R"({"mainMenuScene": 1})", "\"levels\" must be a list"},
        BadCase{R"({"levels": []})", "\"levels\" must be a list"},
        BadCase{R"({"levels": [{"reward": 5}]})", "level 0: \"scene\" is missing"},
        BadCase{R"({"levels": [{"scene": "A", "reward": 1}, {"scene": "", "reward": 1}]})",
                "level 1: \"scene\" must name"},
        BadCase{R"({"levels": [{"scene": "A"}]})", "level 0: \"reward\" is missing"},
        BadCase{R"({"levels": [{"scene": "A", "reward": -5}]})", "from 0 to 2147483647"},
        BadCase{R"({"levels": [{"scene": "A", "reward": 1.5}]})", "whole number"},
        BadCase{R"({"levels": [{"scene": "A", "reward": 1, "coins": 2}]})", "unknown key \"coins\""},
        BadCase{R"({"levels": [{"scene": "A", "reward": 1}], "prices": []})", "unknown key \"prices\""},
        BadCase{R"({"levels": [{"scene": "A", "reward": 1}], "characterPrices": [0, "x"]})",
                "character price 1"}));

// The game's own data: every level of the table sits at its index in its scene's controller, and
// no scene holds a level the table gives to another.
TEST(GameLevelTable, EveryLevelIsHeldByTheSceneTheTableNames) {
  const LevelTable t = LevelTable::readFile(kAssets / "levels.json");
  ASSERT_EQ(t.count(), 12);
  std::map<std::string, std::string> files;
  const nlohmann::json list = readJson(kAssets / "scenes.json");
  for (const auto& s : list["scenes"]) files[s["name"]] = s["file"];
  // Levels can share a scene. The set makes each scene file be read and checked once.
  std::set<std::string> scenes;
  for (const auto& l : t.levels()) scenes.insert(l.scene);
  for (const std::string& scene : scenes) {
    ASSERT_TRUE(files.count(scene)) << scene;
    const auto file = readJson(kAssets / files[scene]);
    // Stays null, with size 0, when no top-level object of the scene holds the handler, and the
    // size check below then fails.
    nlohmann::json levels;
    for (const auto& o : file["objects"])
      for (const auto& c : o.value("components", nlohmann::json::array()))
        if (c["type"] == "GameplayScript_Handler") levels = c["Levels"];
    // Has to stop the test before the loop: indexing this JSON array past its end would append
    // nulls, and null is just what the loop accepts for a level of another scene.
    ASSERT_EQ(levels.size(), 12u) << scene << ": Levels has one entry per level of the game";
    for (int i = 0; i < t.count(); ++i) {
      if (*t.sceneOf(i) == scene) {
        EXPECT_EQ(levels[i], "level" + std::to_string(i)) << scene << " level " << i;
      } else {
        EXPECT_TRUE(levels[i].is_null()) << scene << " holds level " << i << " of " << *t.sceneOf(i);
      }
    }
  }
}

TEST(GameLevelTable, RewardsGrowAndTheLastCharacterNeedsMostOfAPlaythrough) {
  const LevelTable t = LevelTable::readFile(kAssets / "levels.json");
  const auto rewards = t.rewards();
  // Strictly greater, so two neighbouring levels with equal rewards fail too.
  for (std::size_t i = 1; i < rewards.size(); ++i) EXPECT_GT(rewards[i], rewards[i - 1]) << "level " << i;
  const int playthrough = std::accumulate(rewards.begin(), rewards.end(), 0);
  const auto& prices = t.characterPrices();
  // Every character the store shows has a price (one past the end would cost nothing).
  std::size_t characters = 0;
  // A std::function because the search calls itself by name. It goes down through the children, as
  // the store's handler may sit at any depth.
  std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& o) {
    for (const auto& c : o.value("components", nlohmann::json::array()))
      if (c["type"] == "SelectionStoreHandler") characters = c["objectSelected"].size();
    for (const auto& child : o.value("children", nlohmann::json::array())) find(child);
  };
  const nlohmann::json store = readJson(kAssets / "scenes/character_store.json");
  for (const auto& o : store["objects"]) find(o);
  // If no handler were found the count would stay 0, and the price check after it would pass
  // without checking anything.
  ASSERT_GT(characters, 0u);
  ASSERT_GE(prices.size(), characters) << "one price per character of the store";
  EXPECT_EQ(prices[0], 0) << "the first character is owned from the start";
  const int all = std::accumulate(prices.begin(), prices.end(), 0);
  constexpr int kFirstRunGrant = 10000;
  EXPECT_GT(all, kFirstRunGrant) << "the grant alone must not buy every character";
  // Together these limits put the sum of all prices in a band. If a playthrough paid 12000, the
  // prices would have to add up to more than 16000 and at most 22000. Prices beyond the store's
  // characters count in the sum as well.
  EXPECT_GT(all - kFirstRunGrant, playthrough / 2) << "the last character needs most of a playthrough";
  EXPECT_LE(all - kFirstRunGrant, playthrough) << "one playthrough buys them all";
}

}  // namespace
}  // namespace game::testing
