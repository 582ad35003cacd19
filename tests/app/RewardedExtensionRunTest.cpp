// End to end: the extra-time offer of a timed level, answered with a rewarded video. From the
// splash through the menus into level 1 (75 s), the countdown runs out, the offer shows, its
// button plays the simulated video (the game's frames wait while it is on screen), the reward
// adds the time, hides the offer, and the level goes on instead of failing.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RewardedExtensionRunTest : public sightline::support::AppRunTest {
 protected:
  json dump(int frame) const {
    return sightline::support::readJson(dir_ / ("d" + std::to_string(frame) + ".json"));
  }
  std::string read(const std::string& name) const { return sightline::support::readText(dir_ / name); }
  static bool active(const json& d, const std::string& path) {
    const json* o = sightline::support::findObject(d, path);
    return o && (*o)["activeSelf"].get<bool>();
  }
  static std::string timerText(const json& d) {
    const json* o = sightline::support::findObject(d, "Canvas/Hud/TimeBar/TimerText");
    const json text = o ? sightline::support::fieldsOf(*o, "Text") : json();
    return text.is_object() ? text["text"].get<std::string>() : "";
  }
};

TEST_F(RewardedExtensionRunTest, ARewardedVideoFromTheOfferAddsTheTimeAndHidesTheOffer) {
  const fs::path input = fixtureAssets() / "levels/rewarded_extension_level1.json";
  std::string args = "--network online --pref TotalLevelsUnlocked=1 --frames 2829 --input " + input.string() +
                     " --log " + (dir_ / "log.txt").string();
  for (int f : {1539, 2829})
    args += " --dump " + std::to_string(f) + ":" + (dir_ / ("d" + std::to_string(f) + ".json")).string();
  ASSERT_EQ(runSightline(args, gameAssets(), dir_ / "data"), 0) << read("err.txt");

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
