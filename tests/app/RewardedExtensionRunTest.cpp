// End to end: the extra-time offer of a timed level, answered with a rewarded video. From the
// splash through the menus into level 1 (75 s), the countdown runs out, the offer shows, its
// button plays the simulated video (the game's frames wait while it is on screen), the reward
// adds the time, hides the offer, and the level goes on instead of failing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RewardedExtensionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sightline-reward-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  json dump(int frame) const {
    std::ifstream in(dir_ / ("d" + std::to_string(frame) + ".json"));
    return json::parse(in);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool active(const json& d, const std::string& path) {
    for (const auto& o : d["objects"])
      if (o["path"] == path) return o["activeSelf"].get<bool>();
    return false;
  }
  static std::string timerText(const json& d) {
    for (const auto& o : d["objects"])
      if (o["path"] == "Canvas/Hud/TimeBar/TimerText")
        for (const auto& c : o["components"])
          if (c["type"] == "Text") return c["fields"]["text"].get<std::string>();
    return "";
  }

  fs::path dir_;
};

TEST_F(RewardedExtensionRunTest, ARewardedVideoFromTheOfferAddsTheTimeAndHidesTheOffer) {
  const std::string input =
      std::string(SIGHTLINE_SOURCE_DIR) + "/tests/app/fixtures/levels/rewarded_extension_level1.json";
  std::string cmd = std::string(SIGHTLINE_BINARY_DIR) +
                    "/sightline --headless --quiet --network online --assets " +
                    std::string(SIGHTLINE_SOURCE_DIR) + "/assets --data-dir " + (dir_ / "data").string() +
                    " --pref TotalLevelsUnlocked=1 --frames 2829 --input " + input + " --log " +
                    (dir_ / "log.txt").string();
  for (int f : {1539, 2829})
    cmd += " --dump " + std::to_string(f) + ":" + (dir_ / ("d" + std::to_string(f) + ".json")).string();
  ASSERT_EQ(std::system((cmd + " > " + (dir_ / "out.txt").string() + " 2>&1").c_str()), 0) << read("out.txt");

  const json offered = dump(1539);
  EXPECT_EQ(offered["scene"], "Level 3");
  EXPECT_TRUE(active(offered, "Canvas/ExtraTimeOffer")) << "the time ran out and the offer is up";
  EXPECT_EQ(timerText(offered), "Time Left: 00:00");

  const json after = dump(2829);
  EXPECT_FALSE(active(after, "Canvas/ExtraTimeOffer")) << "the reward hides the offer";
  EXPECT_FALSE(active(after, "Canvas/FailedDialog")) << "the level goes on";
  EXPECT_NE(timerText(after), "Time Left: 00:00") << "the reward added time";
  EXPECT_FLOAT_EQ(after["timeScale"].get<float>(), 1.0f);
  const std::string log = read("log.txt");
  EXPECT_NE(log.find("RewardedVideoAdRewardedEvent"), std::string::npos) << log;
}

}  // namespace
