// The game in a real window (under a virtual X server): what a scene that fails during play shows.
#include <cstdlib>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/AppRun.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using sightline::support::readText;

// Launches the game under different display conditions and judges each run by its exit code, its
// captured output and the files it leaves. The expected codes are 3 for a scene that fails to
// load, 2 for a refused command line and 143 for a stop by SIGTERM. Each test works in a randomly
// named temporary folder, which it removes in its last step. Tests that need a display skip when
// the tool or the display itself is unavailable, so an exit code is only compared once that is
// ruled out.
TEST(WindowRun, ASceneThatFailsToLoadDuringPlayShowsAnErrorScreenAndExitsWith3) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  const fs::path dir =
      fs::temp_directory_path() / ("sightline-window-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  // The GL driver leaks a few bytes at exit, which the leak checker would turn into a failure.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy xvfb-run -a " +
                          std::string(SIGHTLINE_BINARY_DIR) + "/sightline --quiet --assets " +
                          std::string(SIGHTLINE_SOURCE_DIR) + "/tests/app/fixtures --data-dir " +
                          (dir / "data").string() +
                          " --scene LoadsBroken --frames 5 --screenshot 5:" + (dir / "error.png").string() +
                          " > " + (dir / "out.txt").string() + " 2> " + (dir / "err.txt").string();
  // std::system returns a wait status, not the exit code, so it has to be unpacked with WIFEXITED
  // and WEXITSTATUS before comparing.
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = readText(dir / "err.txt");
  if (err.find("no display here") != std::string::npos ||
      readText(dir / "out.txt").find("no display here") != std::string::npos)
    GTEST_SKIP() << "the virtual display did not come up";
  EXPECT_EQ(WEXITSTATUS(status), 3) << err;
  EXPECT_NE(err.find("scene \"Broken\" could not be loaded: scenes/broken.json:2: object 'store'"),
            std::string::npos)
      << err;
  // The window went on drawing (the error screen) up to the picture's frame instead of freezing.
  const std::string png = readText(dir / "error.png");
  // A PNG file starts with an 8-byte signature whose second to fourth bytes spell "PNG". The size
  // check comes first because substr throws when its start lies past the end of the string.
  ASSERT_GT(png.size(), 8u) << readText(dir / "out.txt");
  EXPECT_EQ(png.substr(1, 3), "PNG");
  fs::remove_all(dir);
}

TEST(WindowRun, WithoutADisplayAPictureOfAFramePastTheFallbackRunIsRefused) {
  // The fallback runs 600 frames; a picture of frame 700 was once skipped without a word.
  const fs::path dir =
      fs::temp_directory_path() / ("sightline-window-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  // Both display variables are removed, so the run finds no desktop even on a machine that has
  // one.
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen " +
                          std::string(SIGHTLINE_BINARY_DIR) + "/sightline --quiet --assets " +
                          std::string(SIGHTLINE_SOURCE_DIR) + "/tests/app/fixtures --data-dir " +
                          (dir / "data").string() + " --screenshot 700:" + (dir / "late.png").string() +
                          " 2> " + (dir / "err.txt").string() + " > /dev/null";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(readText(dir / "err.txt").find("frame 700"), std::string::npos) << readText(dir / "err.txt");
  // The refusal has to come before the progress store is created, so a rejected command line
  // leaves no file.
  EXPECT_FALSE(fs::exists(dir / "data" / "progress.db"));
  fs::remove_all(dir);
}

using sightline::support::VirtualDisplay;

TEST(WindowRun, SigtermEndsTheWindowLoopCleanly) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  // Declared before the game starts and destroyed at the end of the test, so the display outlasts
  // the process drawing on it.
  VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "the virtual display did not come up";
  const fs::path dir =
      fs::temp_directory_path() / ("sightline-window-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  // No --frames: it would run until the window is closed.
  const pid_t pid = sightline::support::startWindowedGame(
      display, fs::path(SIGHTLINE_BINARY_DIR) / "sightline",
      {"--quiet", "--assets", std::string(SIGHTLINE_SOURCE_DIR) + "/tests/app/fixtures", "--data-dir",
       (dir / "data").string(), "--pref", "Mark=7"},
      dir);
  // The progress file is the sign that startup has got that far. The loop waits at most 6000 times
  // 10 ms, about a minute, and the extra 300 ms gives the game time to go on from there before the
  // signal.
  for (int i = 0; i < 6000 && !fs::exists(dir / "data" / "progress.db"); ++i) ::usleep(10000);
  ::usleep(300000);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string err = readText(dir / "err.txt");
  // Unhandled, SIGTERM would end the process by signal and WIFEXITED would be false; a normal exit
  // shows that the game caught it and shut down itself.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << ": " << err;
  if (readText(dir / "out.txt").find("no display here") != std::string::npos) GTEST_SKIP() << "fell back";
  // 143 is 128 plus 15, the number of SIGTERM, as shells report a process ended by that signal.
  EXPECT_EQ(WEXITSTATUS(status), 143) << err;
  EXPECT_NE(err.find("stopped by SIGTERM"), std::string::npos) << err;
  fs::remove_all(dir);
}

}  // namespace
