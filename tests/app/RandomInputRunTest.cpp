// End to end: --random-input over the real assets, as the soak runs it. A soak that finds a
// fault is only useful if its seed replays the same run.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/RandomInput.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace {

namespace fs = std::filesystem;

class RandomInputRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sightline-random-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `frames` frames with the seed in a data directory of its own; returns the exit code.
  int run(const std::string& seed, const std::string& tag, int frames = 3000) {
    const std::string cmd =
        std::string(SIGHTLINE_BINARY_DIR) + "/sightline --headless --quiet --network offline --assets " +
        std::string(SIGHTLINE_SOURCE_DIR) + "/assets --data-dir " + (dir_ / tag).string() +
        " --pref TotalLevelsUnlocked=11 --random-input " + seed + " --frames " + std::to_string(frames) +
        " --dump " + std::to_string(frames) + ":" + (dir_ / (tag + ".json")).string() + " --log " +
        (dir_ / (tag + ".log")).string() + " > " + (dir_ / "out.txt").string() + " 2> " +
        (dir_ / "err.txt").string();
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs sightline with exactly these arguments; returns the exit code.
  int runArgs(const std::string& args) {
    const std::string cmd = std::string(SIGHTLINE_BINARY_DIR) + "/sightline " + args + " > " +
                            (dir_ / "out.txt").string() + " 2> " + (dir_ / "err.txt").string();
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
};

TEST_F(RandomInputRunTest, TheSameSeedReplaysTheRunAndAnotherSeedDoesNot) {
  ASSERT_EQ(run("7", "a"), 0) << read("err.txt");
  ASSERT_EQ(run("7", "b"), 0) << read("err.txt");
  ASSERT_EQ(run("8", "c"), 0) << read("err.txt");
  EXPECT_FALSE(read("a.json").empty());
  EXPECT_EQ(read("a.json"), read("b.json"));
  EXPECT_NE(read("a.json"), read("c.json"));
}

TEST_F(RandomInputRunTest, ASeedThatIsNotAWholeNumberOrAWindowedRunIsAUsageError) {
  // A negative or overflowing seed must not wrap into some other run's seed.
  for (const char* seed : {"-1", "18446744073709551616", "abc", "1.5"}) {
    EXPECT_EQ(runArgs(std::string("--headless --frames 1 --random-input ") + seed), 2) << seed;
    EXPECT_NE(read("err.txt").find("SEED must be a whole number"), std::string::npos) << read("err.txt");
  }
  EXPECT_EQ(runArgs("--frames 1 --random-input 4"), 2);
  EXPECT_NE(read("err.txt").find("--random-input needs --headless"), std::string::npos) << read("err.txt");
}

// The number that follows `prefix` in the log, or -1 (no regular expressions: GCC 12 warns falsely
// inside std::regex under the sanitizers).
long long numberAfter(const std::string& log, const std::string& prefix) {
  const auto at = log.find(prefix);
  if (at == std::string::npos) return -1;
  const std::string rest = log.substr(at + prefix.size());
  return rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0])) ? -1 : std::stoll(rest);
}

TEST_F(RandomInputRunTest, LogsMemoryAtATenthAndAtTheEndAndLeavesTheSplash) {
  ASSERT_EQ(run("3", "m", 2000), 0) << read("err.txt");
  const std::string log = read("m.log");
  EXPECT_GT(numberAfter(log, "random input: frame 200, resident memory "), 0) << log;
  EXPECT_GT(numberAfter(log, "random input: frame 2000, resident memory "), 0) << log;
  // Taps on buttons lead on from the first scene: the scenes entered include the main menu.
  const auto entered = log.find("scenes entered: ");
  ASSERT_NE(entered, std::string::npos) << log;
  EXPECT_GT(numberAfter(log.substr(entered), "MainMenu "), 0) << log;
}

// Beside the primary pointer the soak puts other fingers down: each one goes down, may wander,
// and always ends (lifted or cancelled) before its id goes down again, never more than two at
// once.
TEST(RandomInputFingers, OtherFingersGoDownWanderAndEndOneAtATimePerId) {
  engine::Engine e;
  e.log().setConsole(false);
  auto& input = e.emplaceService<engine::Input>();
  std::map<int, engine::TouchPhase> last;  // id -> its last phase
  std::set<engine::TouchPhase> seen;
  std::size_t mostAtOnce = 0, began = 0;
  bool orderKept = true;
  input.setTap([&](const engine::Input::Event& ev) {
    if (ev.kind != engine::Input::Event::Kind::Touch || ev.button == engine::Input::kPrimaryPointer) return;
    seen.insert(ev.phase);
    const auto it = last.find(ev.button);
    const bool down = it != last.end() && it->second != engine::TouchPhase::Ended &&
                      it->second != engine::TouchPhase::Cancelled;
    if ((ev.phase == engine::TouchPhase::Began) == down) orderKept = false;
    began += ev.phase == engine::TouchPhase::Began;
    last[ev.button] = ev.phase;
    std::size_t held = 0;
    for (const auto& [id, phase] : last)
      held += phase != engine::TouchPhase::Ended && phase != engine::TouchPhase::Cancelled;
    mostAtOnce = std::max(mostAtOnce, held);
  });
  app::RandomInput random(11, 20000);
  for (std::uint64_t frame = 1; frame <= 20000; ++frame) {
    random.feed(frame, e);
    e.step(1.0 / 60.0);
  }
  EXPECT_TRUE(orderKept) << "a finger went down twice without an end between";
  EXPECT_GT(began, 50u);
  EXPECT_LE(mostAtOnce, 2u);
  EXPECT_EQ(seen, (std::set<engine::TouchPhase>{engine::TouchPhase::Began, engine::TouchPhase::Moved,
                                                engine::TouchPhase::Ended, engine::TouchPhase::Cancelled}));
}

}  // namespace
