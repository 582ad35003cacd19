// End to end: a level table with a mistake stops the run before anything is written, with a
// message that names the file and the level.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// `name` ends up as the test's suffix, so it must be unique and hold only letters, digits and
// underscores; `says` must appear word for word in the program's stderr.
struct BadTable {
  const char* name;
  const char* text;
  const char* says;
};

class LevelTableRunTest : public ::testing::TestWithParam<BadTable> {
 protected:
  void SetUp() override {
    // The random suffix keeps cases that run at the same time out of each other's directories.
    dir_ = fs::temp_directory_path() / ("sightline-table-" + std::to_string(std::random_device{}()));
    const fs::path fixtures = fs::path(SIGHTLINE_SOURCE_DIR) / "tests/app/fixtures";
    fs::create_directories(dir_ / "assets");
    // The parent `assets` must exist by now, since the copy creates only the last directory. No
    // levels.json is copied: each case writes its own.
    fs::copy(fixtures / "scenes", dir_ / "assets/scenes", fs::copy_options::recursive);
    fs::copy_file(fixtures / "scenes.json", dir_ / "assets/scenes.json");
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_P(LevelTableRunTest, StopsTheRunWithExitCode2AndWritesNothing) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // program starts.
  std::ofstream(dir_ / "assets/levels.json") << GetParam().text;
  const std::string cmd = std::string(SIGHTLINE_BINARY_DIR) + "/sightline --headless --frames 5 --assets " +
                          (dir_ / "assets").string() + " --data-dir " + (dir_ / "data").string() + " > " +
                          (dir_ / "out.txt").string() + " 2> " + (dir_ / "err.txt").string();
  const int status = std::system(cmd.c_str());
  // `std::system` returns a wait status, not the exit code, and WEXITSTATUS means something only
  // after a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string err = read(dir_ / "err.txt");
  EXPECT_NE(err.find("levels.json"), std::string::npos) << err;
  EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir_ / "data" / "progress.db")) << "nothing is written on bad input";
}

// Levels count from 0, so "Nowhere", the second entry, is reported as level 1. The last table
// lacks its closing `]}`.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, LevelTableRunTest,
    ::testing::Values(
        BadTable{"a_scene_not_in_the_list",
                 R"({"levels": [{"scene": "Start", "reward": 5}, {"scene": "Nowhere", "reward": 5}]})",
                 "level 1: no scene \"Nowhere\" in scenes.json"},
        BadTable{"a_main_menu_not_in_the_list",
                 R"({"mainMenuScene": 7, "levels": [{"scene": "Start", "reward": 5}]})",
                 "no scene with build index 7"},
        BadTable{"broken_json", R"({"levels": [{"scene": "Start", "reward": 5})", "not valid JSON"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
