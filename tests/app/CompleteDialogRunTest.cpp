// End to end through a won level: the complete dialog shows what the win paid beside the balance
// it counts up to, stars by the time left with the rule under them, none for an untimed level,
// and the last level's own ending.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kDialog = "Canvas/CompleteDialog/Safe/";

class CompleteDialogRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sightline-complete-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Wins `level` with its scripted route and dumps the frame the route ends on.
  json win(int level, const std::string& extra = "") {
    const std::string fixture = std::string(SIGHTLINE_SOURCE_DIR) + "/tests/app/fixtures/levels/win_level" +
                                std::to_string(level) + ".json";
    std::ifstream in(fixture);
    const int frames = json::parse(in)["_frames"].get<int>() + 90;  // and the count-up
    const fs::path dump = dir_ / ("won" + std::to_string(level) + ".json");
    const std::string cmd =
        std::string(SIGHTLINE_BINARY_DIR) + "/sightline --headless --quiet --assets " +
        std::string(SIGHTLINE_SOURCE_DIR) + "/assets --data-dir " +
        (dir_ / ("data" + std::to_string(level))).string() + " --scene \"" +
        (level < 7 ? "Level 3" : "Level 2") + "\" --pref SelectedLevel=" + std::to_string(level) +
        " --pref TotalLevelsUnlocked=" + std::to_string(level) + " --pref TotalCoinsEarned=1000 " + extra +
        " --input " + fixture + " --frames " + std::to_string(frames) + " --dump " + std::to_string(frames) +
        ":" + dump.string() + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream d(dump);
    return json::parse(d);
  }
  static const json& object(const json& d, const std::string& path) {
    for (const auto& o : d["objects"])
      if (o["path"] == path) return o;
    static const json none;
    ADD_FAILURE() << "no object " << path;
    return none;
  }
  static json field(const json& d, const std::string& path, const std::string& type,
                    const std::string& name) {
    for (const auto& c : object(d, path)["components"])
      if (c["type"] == type) return c["fields"][name];
    return nullptr;
  }
  static std::string text(const json& d, const std::string& path) {
    const json t = field(d, path, "Text", "text");
    return t.is_string() ? t.get<std::string>() : "";
  }
  // The upper (or, with `bottom`, the lower) edge of a dialog part, in design pixels from the middle.
  static double top(const json& d, const std::string& part, bool bottom) {
    const json offset = field(d, kDialog + part, "RectTransform", bottom ? "offsetMin" : "offsetMax");
    return offset.is_array() ? offset[1].get<double>() : 0.0;
  }
  static bool active(const json& d, const std::string& path) {
    return object(d, path)["activeInHierarchy"].get<bool>();
  }

  fs::path dir_;
};

TEST_F(CompleteDialogRunTest, ATimedWinShowsItsPayStarsByTheTimeLeftAndTheRule) {
  const json d = win(1);
  ASSERT_TRUE(active(d, "Canvas/CompleteDialog"));
  const int reward = std::stoi(text(d, kDialog + "CoinRow/Reward").substr(1));
  EXPECT_EQ(text(d, kDialog + "CoinRow/Reward"), "+" + std::to_string(reward));
  EXPECT_GT(reward, 0);
  EXPECT_EQ(text(d, kDialog + "CoinRow/Coins"), std::to_string(1000 + reward)) << "the balance counted up";
  EXPECT_EQ(d["store"]["TotalCoinsEarned"], std::to_string(1000 + reward));

  // The rule, spelled out: "m:ss of m:ss left: half left earns 3 stars"; the stars agree with it.
  const std::string caption = text(d, kDialog + "StarsCaption");
  ASSERT_NE(caption.find(" left: half left earns 3 stars"), std::string::npos) << caption;
  auto seconds = [](const std::string& mss) {
    return std::stoi(mss.substr(0, mss.find(':'))) * 60 + std::stoi(mss.substr(mss.find(':') + 1));
  };
  const int left = seconds(caption.substr(0, caption.find(' ')));
  const int aloted = seconds(caption.substr(caption.find(" of ") + 4));
  const int expected = left * 2 >= aloted ? 3 : (left * 4 >= aloted ? 2 : 1);
  int lit = 0;
  for (const std::string star : {"Star1", "Star2", "Star3"})
    lit += field(d, kDialog + "Stars/" + star, "Image", "color")[3].get<double>() > 0.5 ? 1 : 0;
  EXPECT_EQ(lit, expected) << caption;
  EXPECT_TRUE(active(d, kDialog + "Next"));
  EXPECT_FALSE(active(d, kDialog + "LastLevelMessage"));
  EXPECT_GE(top(d, "Title", true), top(d, "Stars", false)) << "the stars sit between the title and the coins";
}

TEST_F(CompleteDialogRunTest, AnUntimedWinShowsNoStarsAndTheLastLevelEndsTheGame) {
  const json untimed = win(0);
  ASSERT_TRUE(active(untimed, "Canvas/CompleteDialog"));
  EXPECT_FALSE(active(untimed, kDialog + "Stars")) << "no clock, nothing to rate";
  EXPECT_EQ(text(untimed, kDialog + "StarsCaption"), "");
  // Without the stars the title comes down to the coins: no empty band where they would be.
  EXPECT_LT(top(untimed, "Title", true) - top(untimed, "CoinRow", false), 60.0);
  EXPECT_NEAR(top(untimed, "Card", false) - top(untimed, "Title", false), 30.0, 1.0)
      << "the card shrinks with it";

  const json last = win(11);
  ASSERT_TRUE(active(last, "Canvas/CompleteDialog"));
  EXPECT_EQ(text(last, kDialog + "Title"), "GAME COMPLETE!");
  EXPECT_TRUE(active(last, kDialog + "LastLevelMessage"));
  EXPECT_FALSE(active(last, kDialog + "Next"));
  EXPECT_TRUE(active(last, kDialog + "Home"));
}

}  // namespace
