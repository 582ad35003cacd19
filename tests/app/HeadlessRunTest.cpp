// End to end: the real executable, run headless over fixture scenes, read back through its
// dumps, logs, exit codes and store file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;

// The trailing space is part of the value: the string goes straight before the command, so without
// it the setting and the program's name would run together as one word.
constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0 ";

// Every path a test names is resolved under dir_, the directory the base fixture provides. Two
// runs in one test share a progress store when they pass the same data directory name and are
// isolated when the names differ.
class HeadlessRunTest : public sightline::support::AppRunTest {
 protected:
  // Runs sightline with the fixture assets and a private data directory; returns the exit code.
  // `env` goes before the command ("NAME=value ").
  int run(const std::string& args, const std::string& dataDir = "data", const std::string& env = "") {
    return runSightline(args, fixtureAssets(), dir_ / dataDir, {}, env);
  }
  std::string read(const std::string& name) const { return sightline::support::readText(dir_ / name); }
  // json::parse throws on text that is not valid JSON, so a dump cut short fails the test by
  // exception instead of passing null values on to the comparisons.
  nlohmann::json dump(const std::string& name) const { return nlohmann::json::parse(read(name)); }
  fs::path path(const std::string& name) const { return dir_ / name; }
};

// The two runs differ only in their output paths and in the data directories "one" and "two".
// Separate directories keep the second run from starting with values the first one stored. The
// files are compared as text, so key order and number formatting must match too, not just the
// values.
TEST_F(HeadlessRunTest, TheSameInputsGiveByteIdenticalDumpsAndLogs) {
  const std::string args = "--frames 40 --pref SelectedLevel=3 ";
  ASSERT_EQ(run(args + "--dump 40:" + path("d1.json").string() + " --log " + path("l1.log").string(), "one"),
            0)
      << read("err.txt");
  ASSERT_EQ(run(args + "--dump 40:" + path("d2.json").string() + " --log " + path("l2.log").string(), "two"),
            0);
  EXPECT_EQ(read("d1.json"), read("d2.json"));
  EXPECT_EQ(read("l1.log"), read("l2.log"));
}

// One run writes both dumps, since --dump can be repeated. Frame 0 is a valid dump point, and so
// is frame 2, the last frame of the run.
TEST_F(HeadlessRunTest, ADumpHoldsPathsFlagsWorldTransformsFieldsAndTheStore) {
  ASSERT_EQ(run("--frames 2 --pref Vol=0.5 --pref SelectedLevel=4 --dump 0:" + path("d0.json").string() +
                " --dump 2:" + path("d.json").string()),
            0)
      << read("err.txt");
  const auto d0 = dump("d0.json");
  const auto d = dump("d.json");
  EXPECT_EQ(d0["frame"], 0);
  EXPECT_EQ(d["frame"], 2);
  EXPECT_EQ(d["scene"], "Start");
  const auto& objects = d["objects"];
  // Returns a copy of the first object with that path, or a null value if none matches. Callers
  // must check is_null() before going further, because indexing a const null value by key throws.
  auto find = [&](const std::string& p) {
    for (const auto& o : objects)
      if (o["path"] == p) return o;
    return nlohmann::json();
  };
  const auto b = find("A/B");
  ASSERT_FALSE(b.is_null()) << d.dump(2);
  EXPECT_EQ(b["position"], nlohmann::json::parse("[1.0, 2.0, 3.0]"));
  // The angle gets a tolerance of 1e-4, so 29.99995 would pass, while the position above has to
  // equal 1, 2, 3 exactly.
  EXPECT_NEAR(b["rotation"][1].get<double>(), 30.0, 1e-4);
  EXPECT_EQ(b["activeInHierarchy"], true);
  const auto store = find("Store");
  ASSERT_FALSE(store.is_null());
  EXPECT_EQ(store["scene"], "Persistent");
  EXPECT_EQ(store["components"][0]["type"], "StoreScriptHandler");
  EXPECT_EQ(store["components"][0]["fields"]["rewardPerLevels"], nlohmann::json::parse("[10]"));
  // The store section gives numbers as text: --pref Vol=0.5 comes back as the string "0.5", and a
  // comparison with the number 0.5 would fail.
  EXPECT_EQ(d["store"]["Vol"], "0.5");
  EXPECT_EQ(d["store"]["SelectedLevel"], "4");
}

// Both runs use the default data directory, and the second passes no --pref, so 777 can reach its
// dump only through the store that the first run left behind.
TEST_F(HeadlessRunTest, TheStoreKeepsWhatARunWroteForTheNextRun) {
  ASSERT_EQ(run("--frames 1 --pref TotalCoinsEarned=777"), 0) << read("err.txt");
  ASSERT_EQ(run("--frames 1 --dump 1:" + path("d.json").string()), 0);
  EXPECT_EQ(dump("d.json")["store"]["TotalCoinsEarned"], "777");
}

// One rejected command line. `what` becomes the test's name, so it must be unique within its table
// and hold only letters, digits and underscores. `args` may carry a marker such as @input, which
// the test swaps for a real path. `message` need only occur somewhere in the error output.
struct BadRun {
  const char* what;
  const char* args;
  int exitCode;
  const char* message;
};
// Joins the fixture's run() and dir_ with a table row as parameter. Two tables, Cases and
// PlatformOptions, feed the same test body.
class BadRunTest : public HeadlessRunTest, public ::testing::WithParamInterface<BadRun> {};

TEST_P(BadRunTest, FailsWithAClearMessageAndWritesNothingToTheStore) {
  const BadRun& c = GetParam();
  std::string args = c.args;
  // The table rows are built without a fixture directory, so a marker stands in for the path until
  // here. In "--input @input" the marker is found at index 8, past the option's own name, and the
  // 6 replaced characters are exactly its length. A marker of another length needs another count.
  if (const auto at = args.find("@input"); at != std::string::npos) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // run() reads it. Event 0 is valid and event 1 is not, which proves that the message counts
    // events from 0 and names the right one.
    std::ofstream(path("input.json"))
        << R"({"events": [{"frame": 3, "key": "Escape"}, {"frame": 4, "key": "Esc"}]})";
    args.replace(at, 6, path("input.json").string());
  }
  if (const auto at = args.find("@network"); at != std::string::npos) {
    std::ofstream(path("network.json")) << R"({"events": [{"frame": 3, "network": "down"}]})";
    args.replace(at, 8, path("network.json").string());
  }
  if (const auto at = args.find("@scene"); at != std::string::npos) {
    std::ofstream(path("bad.json")) << "{\"objects\": [\n {\"id\": \"a\", \"position\": [1e400, 0, 0]}]}";
    args.replace(at, 6, path("bad.json").string());
  }
  if (const auto at = args.find("@fifo"); at != std::string::npos) {
    // Nothing ever writes to this pipe, so a plain blocking open for reading would wait forever.
    // The program has to look at the file type before it opens the file.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    args.replace(at, 5, path("fifo").string());
  }
  // The added preference is valid by itself and would end up in the store. That gives the check on
  // progress.db below its meaning: the whole command line must be accepted before anything is
  // saved.
  EXPECT_EQ(run(args + " --pref TotalCoinsEarned=5"), c.exitCode);
  EXPECT_NE(read("err.txt").find(c.message), std::string::npos) << read("err.txt");
  // This looks in "data", the default directory of run(). If the call above named another one, the
  // check would pass without proving anything.
  EXPECT_FALSE(fs::exists(path("data") / "progress.db")) << "nothing may be written on bad input";
}

// Exit code 2 stands for a rejected option or input file, 3 for a scene that is missing or broken.
// Several rows sit one step past a limit: 2147483648 is the largest 32-bit integer plus one, frame
// 11 follows a run of 10, and frame 601 follows the default run of 600.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRunTest,
    ::testing::Values(
        BadRun{"unknown_scene", "--scene Nowhere", 3, "Nowhere: no such scene"},
        BadRun{"bad_field", "--scene Broken", 3,
               "scenes/broken.json:2: object 'store', StoreScriptHandler.costOfProduct: entry 1"},
        BadRun{"bad_pref", "--pref Vol=loud", 2, "--pref Vol=loud: VALUE must be"},
        BadRun{"bad_dump", "--dump x:y", 2, "FRAME must be a whole number"},
        BadRun{"bad_input", "--input @input", 2, "event 1: unknown key \"Esc\""},
        BadRun{"missing_input", "--input /no/such/file.json", 2, "--input"},
        BadRun{"bad_dt", "--dt 0", 2, "--dt"},
        // Each of these once ran: forever, with time stuck at NaN, or with a value
        // silently changed.
        BadRun{"negative_frames", "--frames -1", 2, "--frames -1: expected a whole number"},
        BadRun{"overflowing_frames", "--frames 99999999999999999999999", 2, "--frames 9999"},
        BadRun{"nan_dt", "--dt nan", 2, "--dt nan: expected a number from"},
        BadRun{"inf_dt", "--dt inf", 2, "--dt inf"}, BadRun{"negative_dt", "--dt -0.5", 2, "--dt -0.5"},
        BadRun{"nan_ads_fill", "--ads-fill nan", 2, "--ads-fill nan: expected a number from 0 to 1"},
        BadRun{"ads_fill_above_one", "--ads-fill 1.5", 2, "--ads-fill 1.5"},
        BadRun{"pref_beyond_int32", "--pref Coins=2147483648", 2, "does not fit a 32-bit integer"},
        BadRun{"screenshot_past_the_end", "--frames 10 --screenshot 11:x.png", 2,
               "--screenshot 11:x.png: the run ends after frame 10"},
        BadRun{"screenshot_past_the_default_end", "--screenshot 601:x.png", 2, "after frame 600"},
        BadRun{"dump_past_the_end", "--frames 10 --dump 11:x.json", 2, "after frame 10"},
        BadRun{"screenshot_not_png", "--screenshot 3:x.jpg", 2, "pictures are PNG files"},
        BadRun{"input_device", "--input /dev/zero", 2, "/dev/zero: is not a regular file"},
        BadRun{"input_fifo", "--input @fifo", 2, "is not a regular file"}),
    [](const auto& p) { return std::string(p.param.what); });

// The simulated platform's options, checked before anything runs.
INSTANTIATE_TEST_SUITE_P(
    PlatformOptions, BadRunTest,
    ::testing::Values(
        BadRun{"ping_ms_negative", "--network online --ping-ms -1", 2,
               "--ping-ms -1: expected whole milliseconds from 0 to 60000"},
        BadRun{"ping_ms_too_long", "--network online --ping-ms 60001", 2, "--ping-ms 60001: expected whole"},
        BadRun{"ping_ms_not_a_number", "--network slow --ping-ms 12ms", 2, "--ping-ms 12ms: expected whole"},
        BadRun{"ping_ms_on_the_machines_network", "--ping-ms 50", 2,
               "--ping-ms 50 needs --network online or slow"},
        BadRun{"ping_ms_offline", "--network offline --ping-ms 50", 2, "an offline network answers no pings"},
        BadRun{"ads_show_fail_above_one", "--ads-show-fail 1.5", 2,
               "--ads-show-fail 1.5: expected a number from 0 to 1"},
        BadRun{"ads_show_fail_nan", "--ads-show-fail nan", 2, "--ads-show-fail nan"},
        BadRun{"analytics_deps_unknown", "--analytics-deps Missing", 2,
               "--analytics-deps Missing: expected one of available, disabled, invalid, missing"},
        BadRun{"log_level_unknown", "--log-level verbose", 2, "--log-level"},
        BadRun{"network_event_unknown", "--input @network", 2, "event 0: \"network\" is \"online\""}),
    [](const auto& p) { return std::string(p.param.what); });

// The start scene loads well and the broken one is requested during frame 1, so the message
// carries "frame 1:" before the same file, line and field that a broken start scene reports. The
// exit code is 3 in both cases.
TEST_F(HeadlessRunTest, ASceneThatFailsToLoadDuringPlayEndsTheRunWithItsLocatedMessage) {
  // Once only logged, the game sitting on the old scene and the run ending with 0.
  EXPECT_EQ(run("--scene LoadsBroken --frames 30"), 3);
  EXPECT_NE(
      read("err.txt").find("frame 1: scene \"Broken\" could not be loaded: scenes/broken.json:2: object "
                           "'store', StoreScriptHandler.costOfProduct: entry 1"),
      std::string::npos)
      << read("err.txt");
  // The closing line with the full frame count must be absent, which shows that the run stopped
  // early.
  EXPECT_EQ(read("out.txt").find("ran 30 frames"), std::string::npos) << read("out.txt");
}

// The first picture goes to a directory that does not exist, the second to a valid path. The
// failure must not stop the run: frame 3 is still written and reported, and only the exit code 1
// and the error output tell of frame 2.
TEST_F(HeadlessRunTest, APictureThatCannotBeWrittenIsNotReportedAsWritten) {
  // The GL driver leaks a few bytes at exit, which the leak checker would turn into a lost stdout.
  EXPECT_EQ(run("--frames 3 --screenshot 2:" + path("no/such/dir/shot.png").string() +
                    " --screenshot 3:" + path("shot.png").string(),
                "data", kNoLeakCheck),
            1);
  EXPECT_NE(read("err.txt").find("--screenshot 2:"), std::string::npos) << read("err.txt");
  EXPECT_EQ(read("out.txt").find("frame 2 written"), std::string::npos) << read("out.txt");
  EXPECT_NE(read("out.txt").find("frame 3 written to " + path("shot.png").string()), std::string::npos)
      << read("out.txt");
}

// Starts sightline with `args` (after the assets and data options), waits until its progress
// store exists (the run is past its checks and playing), sends `signal` and returns the exit code.
int runAndSignal(const fs::path& dir, const std::vector<std::string>& args, int signal, bool headless) {
  // Built before the fork, so the child has its own complete copy. The first entry serves both as
  // the program to execute and as its argv[0].
  std::vector<std::string> argv = {std::string(SIGHTLINE_BINARY_DIR) + "/sightline",
                                   "--quiet",
                                   "--assets",
                                   std::string(SIGHTLINE_SOURCE_DIR) + "/tests/app/fixtures",
                                   "--data-dir",
                                   (dir / "data").string(),
                                   "--log",
                                   (dir / "run.log").string()};
  if (headless) argv.push_back("--headless");
  argv.insert(argv.end(), args.begin(), args.end());
  // The child sets its environment, redirects its output and becomes the program. The parent polls
  // for the store up to 6000 times at 10 ms, about a minute, then sends the signal whether or not
  // the file appeared.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // No display, so a windowed run falls back to a headless one.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the GL driver's own leaks at exit
    // These are the names the fixture's read() opens. O_TRUNC empties them for each start, so a
    // message from an earlier case cannot satisfy a later one.
    const int err = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, 2);
    const int out = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    // execv wants a null-terminated array of mutable pointers. They point into the strings of
    // argv, which must not change after this. If execv fails, _exit ends the child at once, so it
    // never continues into the test code it inherited.
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
  // Bounded wait for the run to start playing; no assertion on how long it takes.
  for (int i = 0; i < 6000 && !fs::exists(dir / "data" / "progress.db"); ++i) ::usleep(10000);
  ::usleep(100000);
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit gives its code, and death by a signal gives the negated signal number. An
  // unhandled SIGTERM would yield -15, which cannot be mistaken for the 143 of a program that
  // caught it and exited by itself.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The expected codes follow the shell's convention of 128 plus the signal number: 128 + 15 = 143
// for SIGTERM and 128 + 2 = 130 for SIGINT.
TEST_F(HeadlessRunTest, SigtermAndSigintEndAHeadlessRunAndTheFallbackRunCleanly) {
  const struct {
    bool headless;
    int signal;
    int exitCode;
    const char* name;
  } cases[] = {
      {true, SIGTERM, 143, "SIGTERM"},
      {true, SIGINT, 130, "SIGINT"},
      // The fallback draws its last frame through SDL, which once swallowed both signals.
      {false, SIGTERM, 143, "SIGTERM"},
      {false, SIGINT, 130, "SIGINT"},
  };
  for (const auto& c : cases) {
    // runAndSignal() takes the appearance of progress.db as the sign that the run is playing. A
    // store left by the previous case would end that wait at once, and the signal could arrive
    // before the program is ready for it.
    fs::remove_all(dir_ / "data");
    // The frame count is far too large to be reached, so the signal is what ends the run.
    EXPECT_EQ(runAndSignal(dir_, {"--frames", "100000000", "--pref", "Mark=7"}, c.signal, c.headless),
              c.exitCode)
        << c.name << (c.headless ? " headless" : " fallback") << ": " << read("err.txt");
    // This has to be read before the next run(), whose own error output goes to the same err.txt.
    EXPECT_NE(read("err.txt").find(std::string("stopped by ") + c.name), std::string::npos)
        << read("err.txt");
    // What the run wrote is there for the next one.
    ASSERT_EQ(run("--frames 1 --dump 1:" + path("d.json").string()), 0) << read("err.txt");
    // The follow-up run sets no Mark itself, so the 7 was saved by the run that the signal
    // stopped.
    EXPECT_EQ(dump("d.json")["store"]["Mark"], "7");
  }
}

}  // namespace
