// The game in a real window (under a virtual X server): what a scene that fails during play shows.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(WindowRun, ASceneThatFailsToLoadDuringPlayShowsAnErrorScreenAndExitsWith3) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  const fs::path dir = fs::temp_directory_path() / ("sightline-window-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  // The GL driver leaks a few bytes at exit, which the leak checker would turn into a failure.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy xvfb-run -a " +
                          std::string(SIGHTLINE_BINARY_DIR) + "/sightline --quiet --assets " +
                          std::string(SIGHTLINE_SOURCE_DIR) + "/tests/app/fixtures --data-dir " +
                          (dir / "data").string() + " --scene LoadsBroken --frames 5 --screenshot 5:" +
                          (dir / "error.png").string() + " > " + (dir / "out.txt").string() + " 2> " +
                          (dir / "err.txt").string();
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = readFile(dir / "err.txt");
  if (err.find("no display here") != std::string::npos || readFile(dir / "out.txt").find("no display here") != std::string::npos)
    GTEST_SKIP() << "the virtual display did not come up";
  EXPECT_EQ(WEXITSTATUS(status), 3) << err;
  EXPECT_NE(err.find("scene \"Broken\" could not be loaded: scenes/broken.json:2: object 'store'"),
            std::string::npos)
      << err;
  // The window went on drawing (the error screen) up to the picture's frame instead of freezing.
  const std::string png = readFile(dir / "error.png");
  ASSERT_GT(png.size(), 8u) << readFile(dir / "out.txt");
  EXPECT_EQ(png.substr(1, 3), "PNG");
  fs::remove_all(dir);
}

}  // namespace
