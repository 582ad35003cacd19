// End to end through the real executable: the progress store in trouble. A full disk keeps the file
// and shows the notice, two copies on one data directory never lose or double a win, a win at the coin
// limit clamps, and keys that are not UTF-8 are refused on the command line and escaped in dumps.
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/engine/render/PngReader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kRoute = std::string(SIGHTLINE_SOURCE_DIR) + "/tests/app/fixtures/levels/win_level0.json";

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class StoreTroubleRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sightline-store-run-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string command(const fs::path& data, const std::string& args, const std::string& name) const {
    return std::string(SIGHTLINE_BINARY_DIR) + "/sightline --headless --quiet --network online --assets " +
           std::string(SIGHTLINE_SOURCE_DIR) + "/assets --data-dir " + data.string() + " --log " +
           (dir_ / (name + ".log")).string() + " " + args;
  }
  // Runs the game to its end; returns its exit code. `env` goes before the command.
  int run(const fs::path& data, const std::string& args, const std::string& name,
          const std::string& env = "") const {
    const std::string cmd = env + command(data, args, name) + " > " + (dir_ / (name + ".out")).string() +
                            " 2> " + (dir_ / (name + ".err")).string();
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  json store(const fs::path& data, const std::string& name) const {
    const fs::path d = dir_ / (name + ".json");
    EXPECT_EQ(run(data, "--scene Demo --frames 1 --dump 1:" + d.string(), name), 0) << log(name + ".err");
    std::ifstream in(d);
    return json::parse(in)["store"];
  }
  std::string log(const std::string& name) const { return read(dir_ / name); }

  fs::path dir_;
};

TEST_F(StoreTroubleRunTest, AWinAtTheCoinLimitKeepsTheLargestBalanceInsteadOfWrapping) {
  const fs::path data = dir_ / "data";
  ASSERT_EQ(
      run(data,
          "--scene \"Level 3\" --input " + kRoute +
              " --frames 850 --pref FirstTimeComing_1=1 --pref TotalCoinsEarned=2147483600 --dump 850:" +
              (dir_ / "won.json").string(),
          "win"),
      0)
      << log("win.err");
  std::ifstream in(dir_ / "won.json");
  const json won = json::parse(in)["store"];
  EXPECT_EQ(won["TotalLevelsUnlocked"], "1");
  EXPECT_EQ(won["TotalCoinsEarned"], "2147483647");
}

TEST_F(StoreTroubleRunTest, AKeyThatIsNotUtf8IsRefusedByPrefAndEscapedInADump) {
  const fs::path data = dir_ / "data";
  EXPECT_EQ(run(data, R"x(--pref "$(printf 'Bad\377=1')" --frames 1)x", "pref"), 2);
  EXPECT_NE(log("pref.err").find("KEY must be valid UTF-8"), std::string::npos) << log("pref.err");
  EXPECT_NE(log("pref.err").find("Bad\\xFF"), std::string::npos) << log("pref.err");
  EXPECT_FALSE(fs::exists(data / "progress.db")) << "a refused command line writes nothing";

  // A file that holds such a key already (written by some other tool) still dumps.
  ASSERT_EQ(run(data, "--scene Demo --frames 1", "create"), 0) << log("create.err");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data / "progress.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO progress VALUES(CAST(X'4F6C64FE' AS TEXT), 'int', 7);", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const json values = store(data, "dump");
  EXPECT_EQ(values["Old\\xFE"], "7") << values.dump();
}

// A tmpfs of a few pages on a folder of the test; the filler takes every free byte.
class SmallDisk {
 public:
  explicit SmallDisk(fs::path at) : at_(std::move(at)) {
    fs::create_directories(at_);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=96k") == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  bool fill() const {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string chunk(512, 'f');
    int error = 0;
    for (int i = 0; i < 100000 && error == 0; ++i)
      if (::write(fd, chunk.data(), chunk.size()) < 0) error = errno;
    ::close(fd);
    return error == ENOSPC;
  }
  void makeRoom() const { fs::remove(at_ / "filler"); }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string error_;
};

TEST_F(StoreTroubleRunTest, OnAFullDiskTheGameKeepsTheFileAndShowsTheNotice) {
  SmallDisk disk(dir_ / "disk");
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a 96 KiB tmpfs here (" << disk.error()
                 << "), so the full-disk run is not made; run as root where mounting is allowed";
  const fs::path data = dir_ / "disk" / "data";
  const fs::path healthy = dir_ / "healthy";
  // The first start of each grants the first-run coins.
  ASSERT_EQ(run(data, "--scene MainMenu --frames 2", "first"), 0) << log("first.err");
  ASSERT_EQ(run(healthy, "--scene MainMenu --frames 2", "first-healthy"), 0) << log("first-healthy.err");
  ASSERT_TRUE(disk.fill());

  const fs::path full = dir_ / "full.png";
  const fs::path fine = dir_ / "fine.png";
  // The software GL driver leaks a few bytes at exit, which the leak checker would call a failed run.
  const std::string noLeakCheck = "ASAN_OPTIONS=detect_leaks=0 ";
  ASSERT_EQ(run(data, "--scene MainMenu --frames 3 --screenshot 3:" + full.string(), "full", noLeakCheck), 0)
      << log("full.err");
  ASSERT_EQ(run(healthy, "--scene MainMenu --frames 3 --screenshot 3:" + fine.string(), "fine", noLeakCheck),
            0)
      << log("fine.err");
  const std::string fullLog = log("full.log");
  EXPECT_EQ(count(fullLog, "progress cannot be saved right now"), 1u) << fullLog;
  EXPECT_EQ(log("fine.log").find("cannot be saved"), std::string::npos);
  EXPECT_FALSE(fs::exists(data / "progress.db.damaged-1")) << "an intact file is never moved aside";

  // The same menu, the same balance; only the notice differs, in a band near the top.
  const auto a = engine::test::readPng(full.string());
  const auto b = engine::test::readPng(fine.string());
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  ASSERT_GT(a.width, 0);
  int differing = 0, top = a.height, bottom = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const std::size_t at =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(x)) * 4;
      if (std::memcmp(&a.rgba[at], &b.rgba[at], 3) != 0) {
        ++differing;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  EXPECT_GT(differing, 2000) << "the notice is drawn";
  EXPECT_LT(bottom - top, a.height / 20) << "the notice stays a small band";
  EXPECT_LT(bottom, a.height / 6) << "the notice sits near the top, clear of the controls";

  // Once there is room again the next start finds the progress where it was.
  disk.makeRoom();
  const json values = store(data, "after");
  EXPECT_EQ(values["TotalCoinsEarned"], "10000") << values.dump();
  EXPECT_EQ(values["FirstTimeComing_1"], "1");
}

TEST_F(StoreTroubleRunTest, ASecondCopyOnTheSameDataDirectoryNeitherLosesNorDoublesAWin) {
  const fs::path data = dir_ / "data";
  ASSERT_EQ(run(data, "--scene MainMenu --frames 2", "first"), 0) << log("first.err");
  // Long enough that the first copy still runs, holding the folder, when the second one has started up.
  const std::string route = "--scene \"Level 3\" --input " + kRoute + " --frames 6000";

  // The first copy: started in the background, it holds the data directory until it ends.
  const std::string firstCmd = command(data, route, "one") + " > /dev/null 2>&1";
  const char* argv[] = {"/bin/sh", "-c", firstCmd.c_str(), nullptr};
  pid_t first = -1;
  ASSERT_EQ(posix_spawn(&first, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // It holds the folder's lock once its store is open.
  const int folder = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  bool held = false;
  for (int i = 0; i < 1000 && !held; ++i) {
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
      ::flock(folder, LOCK_UN);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      held = errno == EWOULDBLOCK;
    }
  }
  ::close(folder);
  ASSERT_TRUE(held) << "the first copy never took the data directory";
  // The second copy plays the same win while the first one runs.
  EXPECT_EQ(run(data, route, "two"), 0) << log("two.err");
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::string one = log("one.log");
  const std::string two = log("two.log");
  EXPECT_EQ(one.find("another copy"), std::string::npos) << one;
  EXPECT_NE(two.find("another copy of the game is using the data directory"), std::string::npos) << two;
  const json values = store(data, "after");
  EXPECT_EQ(values["TotalLevelsUnlocked"], "1");
  EXPECT_EQ(values["TotalCoinsEarned"], "10250") << "one win paid once: " << values.dump();
}

}  // namespace
