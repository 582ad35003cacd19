// End to end: the interstitial pacing of the build settings. Picking a level shows an
// interstitial; a pause eight seconds later asks for another, which the default pacing (60 s)
// answers as capped, and `--ad-pacing 0` shows.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class AdPacingRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sightline-pacing-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "input.json") << R"({"events": [
      {"frame": 190, "click": "Canvas/Safe/Play"},
      {"frame": 230, "click": "Canvas/Safe/Levels/Level0"},
      {"frame": 700, "click": "Canvas/ObjectiveDialog"},
      {"frame": 720, "key": "Escape"}]})";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The run's log; frames held by a full-screen ad count, so the run is long enough for two.
  std::string run(const std::string& args) {
    fs::remove_all(dir_ / "data");
    const fs::path log = dir_ / "log.txt";
    const std::string cmd = std::string(SIGHTLINE_BINARY_DIR) + "/sightline --headless --quiet --assets " +
                            std::string(SIGHTLINE_SOURCE_DIR) + "/assets --data-dir " +
                            (dir_ / "data").string() + " --network online --frames 1200 --input " +
                            (dir_ / "input.json").string() + " --log " + log.string() + " " + args +
                            " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  fs::path dir_;
};

TEST_F(AdPacingRunTest, ThePacingCapsASecondInterstitialAndZeroShowsEveryPlacement) {
  const std::string paced = run("");
  EXPECT_EQ(count(paced, "I got InterstitialAdOpenedEvent"), 1) << paced;
  EXPECT_EQ(count(paced, "I got InterstitialAdShowFailedEvent, code :  524"), 1) << paced;
  EXPECT_EQ(count(paced, "pacing is 60 s"), 2) << "the client's line and the glue's";

  const std::string unpaced = run("--ad-pacing 0");
  EXPECT_EQ(count(unpaced, "I got InterstitialAdOpenedEvent"), 2) << unpaced;
  EXPECT_EQ(count(unpaced, "code :  524"), 0);
}

TEST_F(AdPacingRunTest, ABadPacingIsRefusedBeforeAnythingRuns) {
  const std::string cmd = std::string(SIGHTLINE_BINARY_DIR) +
                          "/sightline --headless --quiet --ad-pacing -5 > " + (dir_ / "err.txt").string() +
                          " 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
}

}  // namespace
