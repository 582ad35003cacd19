// End to end: plays recorded with --record (or a window's rolling last play) and played again with
// --replay through the real executable. A windowed play replayed headless gives the same dumps,
// every level's winning route replays to the same end and store, a recording cut short by a kill
// keeps its whole frames, and a file that does not fit is refused before the store is touched.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/AppRun.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using sightline::support::Json;
using sightline::support::readText;

// One scripted route per level, named win_level0.json and so on, each ending in a win.
const fs::path kLevels = fs::path(SIGHTLINE_SOURCE_DIR) / "tests/app/fixtures/levels";

// Each run gets a folder by name, so a recording run and its replay share only the files passed in
// the arguments. Using a name twice reuses the same data directory, which some tests rely on.
class ReplayRunTest : public sightline::support::AppRunTest {
 protected:
  // `sightline --headless ... ARGS` on the game's assets, in run folder `name` (its data directory
  // is `name`/data); the exit code.
  int run(const std::string& name, const std::string& args, const fs::path& assets = gameAssets()) {
    return runSightline(args, assets, dir_ / name / "data", dir_ / name);
  }
  std::string err(const std::string& name) const { return readText(dir_ / name / "err.txt"); }
  // Builds one --dump argument per frame, writing to d<frame>.json. Runs that dump the same frames
  // into different folders can then be compared file by file.
  static std::string dumps(const fs::path& folder, const std::vector<int>& frames) {
    std::string args;
    for (int f : frames)
      args += " --dump " + std::to_string(f) + ":" + (folder / ("d" + std::to_string(f) + ".json")).string();
    return args;
  }
};

TEST_F(ReplayRunTest, AWindowedPlayReplayedHeadlessGivesTheSameDumps) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  // The shell opens the redirected output files before the game starts and does not create
  // folders, so this one must exist first.
  fs::create_directories(dir_ / "window");
  // The window's frame times come from the clock; its play is kept as the data directory's last play.
  const std::vector<int> frames{0, 60, 150, 240};
  // Built by hand because runSightline always adds --headless. xvfb-run -a picks a free display
  // number, and the dummy audio driver spares the need for a sound device.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy xvfb-run -a " +
                          (sightline::support::binaryDir() / "sightline").string() + " --quiet --assets " +
                          gameAssets().string() + " --data-dir " + (dir_ / "window/data").string() +
                          " --scene \"Level 3\" --pref SelectedLevel=0 --input " +
                          (kLevels / "win_level0.json").string() + " --frames 240" +
                          dumps(dir_ / "window", frames) + " > " + (dir_ / "window/out.txt").string() +
                          " 2> " + (dir_ / "window/err.txt").string();
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // Looked at before the exit code, so that a machine whose virtual display fails skips the test
  // instead of failing it.
  if (readText(dir_ / "window/out.txt").find("no display here") != std::string::npos)
    GTEST_SKIP() << "the virtual display did not come up";
  ASSERT_EQ(WEXITSTATUS(status), 0) << err("window");
  // No --record was given: a windowed play writes this file by itself.
  const fs::path lastPlay = dir_ / "window/data/last-play.json";
  ASSERT_TRUE(fs::exists(lastPlay));
  const Json recording = sightline::support::readJson(lastPlay);
  EXPECT_TRUE(recording["start"]["window"].get<bool>());
  std::vector<double> dts;
  // Only the entry that ends a frame carries "dt"; input events and checkpoints have none. The
  // count must therefore equal the 240 frames of the run.
  for (const auto& e : recording["events"])
    if (e.contains("dt")) dts.push_back(e["dt"].get<double>());
  ASSERT_EQ(dts.size(), 240u);
  // If all frame times were equal, the replay could match with a fixed step and would not show
  // that the recorded times are used.
  EXPECT_NE(*std::min_element(dts.begin(), dts.end()), *std::max_element(dts.begin(), dts.end()))
      << "a window's frame times are the clock's";

  // Scene, preference and input script are not repeated here, so they have to come from the
  // recording.
  ASSERT_EQ(run("replay", "--replay " + lastPlay.string() + dumps(dir_ / "replay", frames)), 0)
      << err("replay");
  for (int f : frames) {
    const std::string name = "d" + std::to_string(f) + ".json";
    // The dumps are compared as text, so a difference in the last digit of a single number is
    // enough to fail.
    EXPECT_EQ(readText(dir_ / "replay" / name), readText(dir_ / "window" / name)) << "frame " << f;
  }
  EXPECT_FALSE(fs::exists(dir_ / "replay/data")) << "a replay neither reads nor writes the player's progress";

  // Replayed in a window, the play takes the recorded frame times and none of the window's input.
  fs::create_directories(dir_ / "again");
  // No --frames here: the replay has to end by itself when the recording does, or the command
  // would not return.
  const std::string again = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy xvfb-run -a " +
                            (sightline::support::binaryDir() / "sightline").string() + " --quiet --assets " +
                            gameAssets().string() + " --data-dir " + (dir_ / "again/data").string() +
                            " --replay " + lastPlay.string() + dumps(dir_ / "again", frames) + " > " +
                            (dir_ / "again/out.txt").string() + " 2> " + (dir_ / "again/err.txt").string();
  const int againStatus = std::system(again.c_str());
  ASSERT_TRUE(WIFEXITED(againStatus));
  ASSERT_EQ(WEXITSTATUS(againStatus), 0) << err("again");
  for (int f : frames) {
    const std::string name = "d" + std::to_string(f) + ".json";
    EXPECT_EQ(readText(dir_ / "again" / name), readText(dir_ / "window" / name)) << "frame " << f;
  }
}

using sightline::support::VirtualDisplay;

TEST_F(ReplayRunTest, F5InTheWindowSavesThePlaySoFarAsAReplay) {
  if (std::system("command -v Xvfb > /dev/null 2>&1 && command -v xdotool > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no Xvfb or xdotool";
  VirtualDisplay display;
  // Without a display name there is nothing to start the game on, so the test ends before any
  // process exists.
  ASSERT_FALSE(display.name().empty()) << "the virtual display did not come up";
  const fs::path data = dir_ / "window/data";
  fs::create_directories(dir_ / "window");
  // Run in the test's folder: without a display the game would run headless and leave its picture
  // where it runs.
  const pid_t pid = sightline::support::startWindowedGame(
      display, sightline::support::binaryDir() / "sightline",
      {"--quiet", "--assets", fixtureAssets().string(), "--data-dir", data.string()}, dir_ / "window", dir_);
  // Once the rolling last play holds a checkpoint the window is up and playing.
  bool ended = false;
  // Polls every 10 ms for at least a minute in all, so a slow machine has time and a quick one
  // does not wait.
  for (int i = 0; i < 6000 && readText(data / "last-play.json").find("\"checksum\"") == std::string::npos;
       ++i) {
    int status = 0;
    // With WNOHANG the call returns the pid only once the game has ended, and 0 while it runs. It
    // also reaps the process, so the pid must not be waited for or signalled afterwards; both ways
    // out of the block below leave the test.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    ::usleep(10000);
  }
  if (ended) {
    if (readText(dir_ / "window/out.txt").find("no display here") != std::string::npos)
      GTEST_SKIP() << "the window could not open on the virtual display";
    FAIL() << "the game ended before F5: " << readText(dir_ / "window/err.txt");
  }
  // The pointer goes into the window first: on a display without a window manager, X sends keys to
  // the window under the pointer.
  const std::string key = "DISPLAY=" + display.name() + " xdotool mousemove 20 20 key F5";
  EXPECT_EQ(std::system(key.c_str()), 0);
  fs::path saved;
  for (int i = 0; i < 6000 && saved.empty(); ++i) {
    // The replays folder may not exist yet. With an error code the iterator is then simply empty,
    // where the plain form would throw and leave the game running.
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(data / "replays", ec))
      if (f.path().extension() == ".json") saved = f.path();
    if (saved.empty()) ::usleep(10000);
  }
  ::kill(pid, SIGTERM);
  // The blocking wait below matters: the game closes last-play.json on its way out, and the file
  // is replayed further down.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Checked only after the game has been stopped, so a failure here leaves no process behind.
  ASSERT_FALSE(saved.empty()) << readText(dir_ / "window/err.txt");
  EXPECT_EQ(saved.filename().string().rfind("play-", 0), 0u) << saved;
  EXPECT_NE(readText(dir_ / "window/out.txt").find("replay saved to " + saved.string()), std::string::npos)
      << readText(dir_ / "window/out.txt");

  // The copy is a whole recording; the rolling file, closed at exit, is one too.
  ASSERT_EQ(run("saved", "--replay " + saved.string(), fixtureAssets()), 0) << err("saved");
  // This warning appears when a recording lacks its end, so its absence shows that the file was
  // complete.
  EXPECT_EQ(err("saved").find("stops after frame"), std::string::npos) << err("saved");
  ASSERT_EQ(run("last", "--replay " + (data / "last-play.json").string(), fixtureAssets()), 0) << err("last");
  EXPECT_EQ(err("last").find("stops after frame"), std::string::npos) << err("last");
}

TEST_F(ReplayRunTest, ASecondCopyOnTheDataDirectoryLeavesTheFirstCopysLastPlayAlone) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  // The first copy: its lock on the folder, and the last play it is writing.
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  std::ofstream(data / "last-play.json") << "the first copy's play";
  // A read-only descriptor is enough for flock, and a directory cannot be opened for writing
  // anyway.
  const int folder = ::open(data.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  // LOCK_NB makes a lock that is already taken fail at once instead of hanging the test. The lock
  // belongs to this open of the folder, so another open conflicts with it, even one by a child
  // process.
  ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
  fs::create_directories(dir_ / "second");
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy xvfb-run -a " +
                          (sightline::support::binaryDir() / "sightline").string() + " --quiet --assets " +
                          fixtureAssets().string() + " --data-dir " + data.string() + " --frames 10 > " +
                          (dir_ / "second/out.txt").string() + " 2> " + (dir_ / "second/err.txt").string();
  // The result is kept and the lock released before anything is asserted, since a failed assertion
  // returns from the test.
  const int status = std::system(cmd.c_str());
  ::flock(folder, LOCK_UN);
  ::close(folder);
  ASSERT_TRUE(WIFEXITED(status));
  if (readText(dir_ / "second/out.txt").find("no display here") != std::string::npos)
    GTEST_SKIP() << "the virtual display did not come up";
  // Finding the folder taken is no error: the second copy still runs its ten frames and exits
  // normally.
  EXPECT_EQ(WEXITSTATUS(status), 0) << err("second");
  EXPECT_EQ(readText(data / "last-play.json"), "the first copy's play");
  // Nor may the second copy move the first one's play aside under another name.
  EXPECT_FALSE(fs::exists(data / "previous-play.json"));
}

// The gameplay scene of a level, from the game's level table.
Json levelTable() {
  return sightline::support::readJson(fs::path(SIGHTLINE_SOURCE_DIR) / "assets/levels.json");
}

// Adds the level number as a parameter to the fixture, so each level runs as a test of its own
// with its own folder.
class EveryLevelReplayTest : public ReplayRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevelReplayTest, TheRecordedWinningRouteReplaysToTheSameEndAndStore) {
  const int level = GetParam();
  const fs::path route = kLevels / ("win_level" + std::to_string(level) + ".json");
  // The route file states its own length, so a route can be changed without touching this test.
  const int frames = sightline::support::readJson(route)["_frames"].get<int>();
  const std::string scene = levelTable()["levels"][level]["scene"].get<std::string>();
  // The middle of the route is dumped as well as the end, so a difference on the way is seen even
  // if both plays finish alike.
  const std::vector<int> at{frames / 2, frames};
  ASSERT_EQ(run("play", "--scene \"" + scene + "\" --pref SelectedLevel=" + std::to_string(level) +
                            " --pref TotalLevelsUnlocked=" + std::to_string(level) + " --input " +
                            route.string() + " --frames " + std::to_string(frames) + " --record " +
                            (dir_ / "play.json").string() + dumps(dir_ / "play", at)),
            0)
      << err("play");
  // The replay compares its state with the recording's every 30 frames (the store among it), so a
  // win in another frame stops it there; the dumps then show the same end.
  ASSERT_EQ(run("replay", "--replay " + (dir_ / "play.json").string() + dumps(dir_ / "replay", at)), 0)
      << err("replay");
  // A replay that stopped early would fall short of this count.
  EXPECT_NE(readText(dir_ / "replay/out.txt").find("ran " + std::to_string(frames) + " frames"),
            std::string::npos);
  for (int f : at) {
    const std::string name = "d" + std::to_string(f) + ".json";
    EXPECT_EQ(readText(dir_ / "replay" / name), readText(dir_ / "play" / name)) << "frame " << f;
  }
  const Json won = sightline::support::readJson(dir_ / "replay" / ("d" + std::to_string(frames) + ".json"));
  // Both dumps could agree on a lost level, so the win itself is checked in the store and in the
  // dialog.
  EXPECT_EQ(won["store"]["LevelWon" + std::to_string(level)], "1") << "the route won in the replay too";
  EXPECT_TRUE(
      sightline::support::findObject(won, "Canvas/CompleteDialog")->at("activeInHierarchy").get<bool>());
}

// Range leaves out its upper bound, so this covers levels 0 to 11. A further level needs its own
// route file and a larger bound.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevelReplayTest, ::testing::Range(0, 12));

TEST_F(ReplayRunTest, ARecordingCutShortByAKillReplaysItsWholeFrames) {
  const fs::path file = dir_ / "killed.json";
  // The data directory is inside this folder; the child does nothing but redirect its output and
  // start the game.
  fs::create_directories(dir_ / "killed");
  const pid_t pid = ::fork();
  // The child must never return into the test framework. If execl fails, _exit ends it without
  // running the parent's exit handlers or flushing its buffers a second time.
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // Named strings, because execl takes bare pointers that have to stay valid until the call.
    const std::string bin = (sightline::support::binaryDir() / "sightline").string();
    const std::string assets = fixtureAssets().string();
    const std::string data = (dir_ / "killed/data").string();
    ::execl(bin.c_str(), bin.c_str(), "--headless", "--quiet", "--assets", assets.c_str(), "--data-dir",
            data.c_str(), "--frames", "1000000000", "--record", file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The file is flushed once a second of real time: wait for some whole frames, then kill.
  for (int i = 0; i < 6000 && readText(file).find("\"frame\":30,\"checksum\"") == std::string::npos; ++i)
    ::usleep(10000);
  ::kill(pid, SIGKILL);
  // Reaping the child makes sure that it is dead and the file no longer grows before it is read.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A game that could not start would have exited with 127 rather than died by a signal, and is
  // caught here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the recording run ended on its own";
  const std::string text = readText(file);
  // These two characters close a finished recording. A screen event would contain them too, but
  // this run has no input script that could record one.
  ASSERT_EQ(text.find("]}"), std::string::npos) << "a killed run cannot have closed its recording";

  // A recording without its end is still accepted with exit code 0; the loss is only reported on
  // the error output.
  ASSERT_EQ(run("replay", "--replay " + file.string(), fixtureAssets()), 0) << err("replay");
  EXPECT_NE(err("replay").find("the recording stops after frame"), std::string::npos) << err("replay");
  EXPECT_NE(err("replay").find("replaying its whole frames"), std::string::npos) << err("replay");
  EXPECT_EQ(readText(dir_ / "replay/out.txt").find("ran 0 frames"), std::string::npos);
}

TEST_F(ReplayRunTest, APlayThatLeavesItsRecordingStopsAtTheFirstCheckpointThatDiffers) {
  ASSERT_EQ(run("play", "--frames 100 --record " + (dir_ / "play.json").string(), fixtureAssets()), 0)
      << err("play");
  // One hundred frames put checkpoints at 30, 60 and 90, on both sides of the frame that is
  // changed.
  std::string text = readText(dir_ / "play.json");
  // Frame 40 took longer in this copy: the clock, and so the state, differ from then on.
  const std::string frame40 = "{\"frame\":40,\"dt\":0.016666666666666666}";
  // The text is the shortest form of 1.0/60 that reads back as the same double. The check makes a
  // change in how frames are written fail here, not later as a replay that matches.
  ASSERT_NE(text.find(frame40), std::string::npos);
  text.replace(text.find(frame40), frame40.size(), "{\"frame\":40,\"dt\":0.02}");
  std::ofstream(dir_ / "changed.json") << text;
  // Exit code 5 stands for a play that left its recording; files refused before the play starts
  // give 2.
  EXPECT_EQ(run("replay", "--replay " + (dir_ / "changed.json").string(), fixtureAssets()), 5);
  // The change is in frame 40, so checkpoint 30 still matches and 60 is the first that can notice
  // it.
  EXPECT_NE(err("replay").find("the play left its recording by frame 60"), std::string::npos)
      << err("replay");
  EXPECT_NE(err("replay").find("frame 30 was the last checkpoint that matched"), std::string::npos)
      << err("replay");
}

TEST_F(ReplayRunTest, ARecordingThatCannotBeWrittenOrWouldWriteOverAFileOfTheRunIsRefused) {
  // A run that made progress and a script, both of which a careless --record once emptied.
  std::ofstream(dir_ / "input.json") << R"({"events": [{"frame": 1, "key": "P"}]})";
  // This run creates the progress store that the second case below tries to record over.
  ASSERT_EQ(run("play", "--frames 5", fixtureAssets()), 0) << err("play");
  const fs::path data = dir_ / "play/data";
  const std::string progress = readText(data / "progress.db");
  ASSERT_FALSE(progress.empty());
  // The path to record to, and the reason that the refusal has to give.
  const std::pair<fs::path, const char*> cases[] = {{dir_ / "no-such-folder/play.json", "cannot write it"},
                                                    {data / "progress.db", "is the progress store"},
                                                    {dir_ / "input.json", "is the --input file"},
                                                    {dir_, "is not a regular file"}};
  for (const auto& [file, says] : cases) {
    SCOPED_TRACE(file.string());
    // Every case runs under the name "play" again, so it works on the data directory filled above
    // and progress.db really is that run's own store.
    EXPECT_EQ(
        run("play", "--frames 5 --input " + (dir_ / "input.json").string() + " --record " + file.string(),
            fixtureAssets()),
        2);
    EXPECT_NE(err("play").find("--record " + file.string() + ": " + says), std::string::npos) << err("play");
  }
  // Compared after all four cases, so a file emptied by any of them shows.
  EXPECT_EQ(readText(data / "progress.db"), progress);
  EXPECT_EQ(readText(dir_ / "input.json"), R"({"events": [{"frame": 1, "key": "P"}]})");
}

TEST_F(ReplayRunTest, AScriptsChangesOfTheNetworkAndTheScreenAreRecordedAndReplayed) {
  // The network starts online and goes offline at frame 5, so the end state differs from the start
  // options and can only come from the recorded event.
  std::ofstream(dir_ / "input.json") << R"({"events": [{"frame": 5, "network": "offline"},
      {"frame": 8, "screen": [800, 600]}, {"frame": 9, "pointer": [10, 20], "id": 3, "phase": "began"},
      {"frame": 12, "pointer": [30, 40], "id": 3, "phase": "ended"}, {"frame": 12, "mouseDelta": [1, -2]}]})";
  ASSERT_EQ(run("play",
                "--frames 20 --network online --input " + (dir_ / "input.json").string() + " --record " +
                    (dir_ / "play.json").string() + dumps(dir_ / "play", {20}),
                fixtureAssets()),
            0)
      << err("play");
  // The events are looked for in the exact compact form the recorder writes, so its spelling and
  // key order are part of what is checked.
  const std::string text = readText(dir_ / "play.json");
  for (const char* line :
       {R"({"frame":5,"network":"offline"})", R"({"frame":8,"screen":[800,600]})",
        R"({"frame":9,"pointer":[10,20],"id":3,"phase":"began"})", R"({"frame":12,"mouseDelta":[1,-2]})"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  ASSERT_EQ(run("replay", "--replay " + (dir_ / "play.json").string() + dumps(dir_ / "replay", {20}),
                fixtureAssets()),
            0)
      << err("replay");
  // The replay gets neither --network nor --input, so equal dumps mean that both changes came from
  // the recording.
  EXPECT_EQ(readText(dir_ / "replay/d20.json"), readText(dir_ / "play/d20.json"));
  EXPECT_NE(readText(dir_ / "replay/d20.json").find("\"offline\""), std::string::npos);
}

// A file that does not fit, made from a good recording; what the refusal must say.
struct BadReplay {
  // Also the last part of the test's name, so only letters, digits and underscores will do.
  const char* name;
  // Two words are commands instead of text to find: "cut" shortens the recording and "scene"
  // changes the start scene in the assets.
  const char* from;  // replaced in the recording (empty: `to` is the whole file)
  // With "cut" this is the number of bytes to keep, in decimal, or empty to cut just before frame
  // 1 ends.
  const char* to;
  // A part of the message expected on the error output.
  const char* says;
};

class BadReplayTest : public ReplayRunTest, public ::testing::WithParamInterface<BadReplay> {};

TEST_P(BadReplayTest, IsRefusedSayingWhereAndWhatAndTheStoreStaysAsItWas) {
  // Fixture assets of the test's own, so one case can change the start scene after the recording.
  const fs::path assets = dir_ / "assets";
  // A copy, because the "scene" case writes to the assets and the shared fixture must stay as it
  // is for other tests.
  fs::copy(fixtureAssets(), assets, fs::copy_options::recursive);
  std::ofstream(dir_ / "input.json") << R"({"events": [{"frame": 1, "axis": "Horizontal", "value": 0.5}]})";
  ASSERT_EQ(run("play",
                "--frames 40 --input " + (dir_ / "input.json").string() + " --record " +
                    (dir_ / "play.json").string(),
                assets),
            0)
      << err("play");
  std::string text = readText(dir_ / "play.json");
  const BadReplay& bad = GetParam();
  if (std::string(bad.from).empty()) {
    text = bad.to;
  } else if (std::string(bad.from) == "cut") {
    // At a byte, or (with none given) just before the first frame's time, which would end it.
    const std::size_t firstFrameEnds = text.find(",{\"frame\":1,\"dt\"");
    ASSERT_NE(firstFrameEnds, std::string::npos);
    // "0" leaves an empty file. An empty string keeps the start block and the axis event of frame
    // 1, but no frame that has ended.
    text = text.substr(0, std::string(bad.to).empty() ? firstFrameEnds : std::stoul(bad.to));
  } else if (std::string(bad.from) == "scene") {
    std::ofstream(assets / "scenes/start.json", std::ios::app) << " ";  // spacing alone changes nothing
    // The replay must still be accepted here, which shows that the digest follows the scene's
    // content and not its bytes.
    ASSERT_EQ(run("same", "--replay " + (dir_ / "play.json").string(), assets), 0) << err("same");
    std::string scene = readText(assets / "scenes/start.json");
    // The 9 is the length of "[1, 2, 3]"; one changed coordinate is enough to make it another
    // scene.
    scene.replace(scene.find("[1, 2, 3]"), 9, "[1, 2, 4]");
    std::ofstream(assets / "scenes/start.json") << scene;
  } else {
    ASSERT_NE(text.find(bad.from), std::string::npos) << bad.from;
    // Replaces the first occurrence only; the rest of the recording stays good, so the refusal can
    // have just one cause.
    text.replace(text.find(bad.from), std::string(bad.from).size(), bad.to);
  }
  const fs::path file = dir_ / "bad.json";
  std::ofstream(file) << text;

  // The replay runs on the recording run's own data directory: its progress must stay as it is.
  const fs::path data = dir_ / "play/data";
  std::vector<std::pair<std::string, std::string>> before;
  for (const auto& f : fs::directory_iterator(data))
    before.emplace_back(f.path().filename(), readText(f.path()));
  // With no files to compare, the check at the end would pass without proving anything.
  ASSERT_FALSE(before.empty());
  // Called directly because run() ties the data directory to the run's name, while this needs the
  // data of "play" and the output in "replay".
  const int code = runSightline("--replay " + file.string(), assets, data, dir_ / "replay");
  EXPECT_EQ(code, 2);
  EXPECT_NE(err("replay").find(file.string()), std::string::npos) << err("replay");
  EXPECT_NE(err("replay").find(bad.says), std::string::npos) << err("replay");
  std::vector<std::pair<std::string, std::string>> after;
  for (const auto& f : fs::directory_iterator(data))
    after.emplace_back(f.path().filename(), readText(f.path()));
  // The lists hold names and contents, so a file added, removed or rewritten makes them differ.
  EXPECT_EQ(after, before) << "the data directory changed";
}

// For the last case, renaming frame 3 to 4 leaves two frames numbered 4 and none numbered 3.
INSTANTIATE_TEST_SUITE_P(
    Files, BadReplayTest,
    ::testing::Values(
        BadReplay{"corrupt", "{\"frame\":20,\"dt\":", "{\"frame\":20,\"dt\"::", "not valid JSON"},
        BadReplay{"empty", "cut", "0", "not valid JSON"},
        BadReplay{"cut_before_its_first_frame_ended", "cut", "",
                  "the recording stops before its first frame ended"},
        BadReplay{"another_game_version", "\"game\":\"sightline 0.1\"", "\"game\":\"sightline 0.2\"",
                  "recorded by \"sightline 0.2\""},
        BadReplay{"a_newer_format", "{\"version\":1,", "{\"version\":2,", "recordings of version 1"},
        BadReplay{"a_scene_that_changed", "scene", "", "the start scene \"Start\" is not the one recorded"},
        BadReplay{"a_script_not_a_recording", "", R"({"events": []})", "not a recording"},
        BadReplay{"frames_out_of_order", "{\"frame\":3,\"dt\":", "{\"frame\":4,\"dt\":", "out of order"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
