// The recording's file: every event kind comes back as it was queued (floats to the bit), a saved
// copy is a whole recording while the play goes on, and a file cut anywhere is either refused with
// its name or kept up to its last whole frame.
#include "app/PlayRecorder.h"

#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "app/InputScript.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "tests/support/AppRun.h"
#include "tests/support/CountingAllocator.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using sightline::support::readText;
using Event = engine::Input::Event;
using Kind = Event::Kind;

// What a tap saw, with floats by their bits, so "the same" means the same to the engine.
std::string describe(const Event& e) {
  // Comparing bits tells -0.0f from 0.0f, which == would call equal, and finds a NaN the same as
  // itself; memcpy is the well-defined way to read them.
  std::uint32_t bits[3];
  std::memcpy(&bits[0], &e.vec.x, 4);
  std::memcpy(&bits[1], &e.vec.y, 4);
  std::memcpy(&bits[2], &e.value, 4);
  std::ostringstream s;
  // The spaces keep neighbouring fields apart, so that 1 followed by 23 cannot read the same as 12
  // followed by 3.
  s << static_cast<int>(e.kind) << ' ' << static_cast<int>(e.key) << ' ' << e.button << ' ' << e.down << ' '
    << bits[0] << ' ' << bits[1] << ' ' << bits[2] << ' ' << e.text << ' ' << static_cast<int>(e.phase);
  return s.str();
}

// The start block handed to begin(). "Odd" holds its float as the string "nan" because JSON has no
// number for it. "prefs" needs an explicit array(), since an empty brace list would not make an
// array.
nlohmann::json startOptions() {
  return {{"scene", "Start"},
          {"sceneDigest", "0123456789abcdef"},
          {"prefs", nlohmann::json::array()},
          {"store",
           {{{"key", "Coins"}, {"int", 5}},
            {{"key", "Vol"}, {"float", 0.25}},
            {{"key", "Odd"}, {"float", "nan"}}}},
          {"device", "phone"},
          {"screen", {1080, 2340}},
          {"window", false},
          {"touchOnly", false},
          {"network", "offline"},
          {"adsFill", 1.0},
          {"pingMs", nullptr},
          {"adsShowFailure", 0.0},
          {"analyticsDeps", ""},
          {"adPacing", 60.0},
          {"adSeed", 1},
          {"randomInput", nullptr},
          {"dt", 1.0 / 60.0}};
}

// Holds one engine with an input service and a folder of its own per test. The recorders are
// locals of the tests, so they are gone before TearDown removes the folder they write to.
class PlayRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sightline-recorder-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    engine_.log().setConsole(false);
    input_ = &engine_.emplaceService<engine::Input>();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Queues each frame's events into the input (through the tap into `recorder`) and runs the frame.
  void play(PlayRecorder& recorder,
            const std::vector<std::vector<std::function<void(engine::Input&)>>>& frames) {
    // The tap hands each event to the recorder and notes it in seen_, which keeps growing over
    // several calls of play().
    input_->setTap([&](const Event& e) {
      recorder.queued(e);
      seen_.push_back(describe(e));
    });
    // Numbering goes on from what the recorder already holds: after two frames, the next call
    // starts with frame 3.
    std::uint64_t f = recorder.frames();
    for (const auto& events : frames) {
      ++f;
      for (const auto& queue : events) queue(*input_);
      // The order matters: events are queued before their frame starts, and the step gets the same
      // time that was recorded. Frame 2 alone takes 0.0333, so that a recording that mixed up its
      // frame times would show.
      recorder.frameStarts(f, f == 2 ? 0.0333 : 1.0 / 60.0, engine_);
      engine_.step(f == 2 ? 0.0333 : 1.0 / 60.0);
      // Called after the step, so the recorder sees the state that the frame left behind.
      recorder.frameEnded(f, engine_);
    }
    // The tap refers to the caller's recorder, which may be destroyed before the input is, so it
    // must not stay set.
    input_->setTap({});
  }

  fs::path dir_;
  engine::Engine engine_;
  // Owned by engine_; valid only as long as that is.
  engine::Input* input_ = nullptr;
  // Descriptions of the tapped events, in the order they were queued.
  std::vector<std::string> seen_;
};

TEST_F(PlayRecorderTest, EveryEventKindReadsBackAsItWasQueued) {
  const fs::path file = dir_ / "play.json";
  {
    // The recorder lives in a block of its own, so it is closed and destroyed before the file is
    // read back.
    PlayRecorder recorder(file, engine_.log());
    recorder.begin(startOptions());
    // -7.038531e-26 is a float whose shortest text, read as a double, rounds to its neighbour.
    play(recorder, {{[](engine::Input& in) { in.queueKey(engine::Key::P, true); },
                     [](engine::Input& in) {
                       in.queuePointer({12.5f, 2339.75f});
                     },
                     [](engine::Input& in) { in.queueMouseButton(0, true); }},
                    {[](engine::Input& in) {
                       // Two fingers are down at once and their events interleave, so the ids must
                       // survive as well as the order; one is lifted, the other cancelled.
                       in.queueTouch(3, engine::TouchPhase::Began, {500.5f, 20.0f});
                     },
                     [](engine::Input& in) {
                       in.queueTouch(7, engine::TouchPhase::Began, {20.0f, 1000.0f});
                     },
                     [](engine::Input& in) {
                       in.queueTouch(3, engine::TouchPhase::Moved, {510.0f, 25.0f});
                     },
                     [](engine::Input& in) {
                       in.queueTouch(7, engine::TouchPhase::Cancelled, {0.0f, 0.0f});
                     },
                     [](engine::Input& in) {
                       in.queueTouch(3, engine::TouchPhase::Ended, {512.0f, 26.0f});
                     }},
                    {[](engine::Input& in) { in.queueKey(engine::Key::P, false); },
                     [](engine::Input& in) {
                       // Neither number is exact in binary, so the text must carry enough digits
                       // to give back the same float.
                       in.queueMouseDelta({-0.1f, 3.0e-7f});
                     },
                     [](engine::Input& in) { in.queueScroll(-7.038531e-26f); },
                     [](engine::Input& in) { in.queueDeviceAxis("Vertical", 0.1f); },
                     [](engine::Input& in) { in.queueDeviceAxis("Horizontal", -0.0f); },  // "-0" reads as 0
                     [](engine::Input& in) { in.queueMouseButton(2, false); },
                     [](engine::Input& in) { in.queueClick("Canvas/\"Odd\" \\ name\n"); }}});
    recorder.close(engine_);
  }
  // rec below is reached through script, so script has to stay alive as long as rec is used.
  const InputScript script = InputScript::read(file);
  ASSERT_TRUE(script.recording());
  const Recording& rec = *script.recording();
  EXPECT_FALSE(rec.truncated);
  EXPECT_EQ(rec.game, kGameVersion);
  // Compared exactly: a replay steps with these numbers, and a rounded one would let the clock
  // drift from the recorded play.
  EXPECT_EQ(rec.dts, (std::vector<double>{1.0 / 60.0, 0.0333, 1.0 / 60.0}));
  ASSERT_EQ(rec.checkpoints.size(), 1u) << "the last frame is always a checkpoint";
  EXPECT_EQ(rec.checkpoints[0].frame, 3u);
  ASSERT_EQ(rec.start.store.size(), 3u);
  // std::get throws when the variant holds another type, so these lines check that an int stays an
  // int and a float a float.
  EXPECT_EQ(std::get<std::int32_t>(rec.start.store[0].value), 5);
  EXPECT_EQ(std::get<float>(rec.start.store[1].value), 0.25f);
  // A NaN is unequal even to itself, so isnan is the only useful comparison.
  EXPECT_TRUE(std::isnan(std::get<float>(rec.start.store[2].value)));

  // Fed back, the same events reach a second input in the same frames and order.
  const std::vector<std::string> recorded = seen_;
  // The list is reused for the second input, hence the copy above. The first input's tap is
  // already cleared and adds nothing.
  seen_.clear();
  engine::Engine again;
  auto& input = again.emplaceService<engine::Input>();
  std::vector<std::string> frames;
  input.setTap([&](const Event& e) { seen_.push_back(describe(e)); });
  for (std::uint64_t f = 1; f <= rec.frames(); ++f) {
    script.feed(f, input);
    // A running total after each frame: 3 events in the first, 5 touches in the second and 7 in
    // the third give 3, 8 and 15. An event fed a frame early or late changes a total even if the
    // order holds.
    frames.push_back(std::to_string(seen_.size()));
  }
  EXPECT_EQ(seen_, recorded);
  EXPECT_EQ(frames, (std::vector<std::string>{"3", "8", "15"}));
}

TEST_F(PlayRecorderTest, ASavedCopyIsAWholeRecordingWhileThePlayGoesOn) {
  const fs::path file = dir_ / "last-play.json";
  PlayRecorder recorder(file, engine_.log());
  recorder.begin(startOptions());
  play(recorder, {{[](engine::Input& in) { in.queueKey(engine::Key::Escape, true); }}, {}});
  // An empty string means success; on failure the text is not empty, as the missing folder at the
  // end shows.
  ASSERT_EQ(recorder.saveCopy(dir_ / "copy.json"), "");
  const InputScript copy = InputScript::read(dir_ / "copy.json");
  ASSERT_TRUE(copy.recording());
  EXPECT_FALSE(copy.recording()->truncated);
  EXPECT_EQ(copy.recording()->frames(), 2u);
  EXPECT_FALSE(fs::exists(dir_ / "copy.json.part"));

  // These become frames 3 to 5, so the file ends with five frames while the copy keeps its two.
  play(recorder, {{}, {}, {}});
  recorder.close(engine_);
  EXPECT_EQ(InputScript::read(file).recording()->frames(), 5u) << "the recording went on after the copy";
  EXPECT_NE(recorder.saveCopy(dir_ / "no-such-folder" / "copy.json"), "");
}

TEST_F(PlayRecorderTest, RecordingAFrameAllocatesNothingBetweenCheckpoints) {
  PlayRecorder recorder(dir_ / "play.json", engine_.log());
  recorder.begin(startOptions());
  // A frame's worth of every kind, made beforehand: the backends' own work is not the recorder's.
  std::vector<Event> frame;
  const auto keep = [&](const Event& e) { frame.push_back(e); };
  input_->setTap(keep);
  input_->queueKey(engine::Key::W, true);
  input_->queueMouseButton(0, true);
  input_->queuePointer({100.25f, 200.5f});
  input_->queueMouseDelta({0.5f, -0.5f});
  input_->queueScroll(1.0f);
  input_->queueDeviceAxis("Horizontal", 0.75f);
  input_->queueClick("Canvas/Hud/PauseButton");
  input_->queueTouch(2, engine::TouchPhase::Moved, {300.0f, 400.0f});
  input_->setTap({});
  // The first frame runs before counting starts, so work done only once is left out of the count.
  recorder.frameStarts(1, 1.0 / 60.0, engine_);
  recorder.frameEnded(1, engine_);
  sightline::support::CountedAllocations counted;
  // Stops one frame short of the checkpoint, which is allowed to allocate. The engine is not
  // stepped here, because its own allocations would be counted too.
  for (std::uint64_t f = 2; f < PlayRecorder::kCheckpointFrames; ++f) {
    for (const Event& e : frame) recorder.queued(e);
    recorder.frameStarts(f, 1.0 / 60.0, engine_);
    recorder.frameEnded(f, engine_);
  }
  EXPECT_EQ(counted.count(), 0u);
}

TEST_F(PlayRecorderTest, AFileCutAnywhereIsRefusedWithItsNameOrKeptUpToItsLastWholeFrame) {
  const fs::path file = dir_ / "play.json";
  {
    PlayRecorder recorder(file, engine_.log());
    recorder.begin(startOptions());
    // Index 0 is frame 1, so the click at index 31 belongs to frame 32.
    std::vector<std::vector<std::function<void(engine::Input&)>>> frames(40);
    frames[0].push_back([](engine::Input& in) { in.queueDeviceAxis("Horizontal", 0.5f); });
    frames[31].push_back([](engine::Input& in) { in.queueClick("A/B"); });
    play(recorder, frames);
    recorder.close(engine_);
  }
  const std::string text = readText(file);
  // Where each frame's record ends in the file: a cut at or past that keeps the frame.
  std::vector<std::size_t> frameEnds;
  // The search starts at "events" because the start block has a "dt" of its own, which would count
  // as a frame too many.
  for (std::size_t at = text.find(",\"dt\":", text.find("\"events\"")); at != std::string::npos;
       at = text.find(",\"dt\":", at + 1))
    frameEnds.push_back(text.find('}', at) + 1);
  ASSERT_EQ(frameEnds.size(), 40u);
  int kept = 0, refused = 0;
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    const std::string part = text.substr(0, cut);
    // Counts the frame ends at or before the cut. With ends at 100 and 150, a cut at 99 keeps no
    // frame, 100 to 149 keep one and 150 keeps two.
    const auto whole = static_cast<std::uint64_t>(std::upper_bound(frameEnds.begin(), frameEnds.end(), cut) -
                                                  frameEnds.begin());
    try {
      const InputScript script = InputScript::parse(part, "cut.json");
      ASSERT_TRUE(script.recording()) << cut;
      EXPECT_EQ(script.recording()->frames(), whole) << "cut after byte " << cut;
      // Losing just the last byte of the file still counts as complete; a shorter prefix must be
      // marked as truncated.
      EXPECT_EQ(script.recording()->truncated, cut + 1 < text.size()) << cut;
      ++kept;
    } catch (const InputScriptError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cut.json", 0), 0u) << e.what();
      // Refusal is allowed only while no frame is whole. Once one has ended, the parser has to
      // keep it.
      EXPECT_EQ(whole, 0u) << "a cut after frame " << whole << " ends lost it: " << e.what();
      ++refused;
    }
  }
  // Both outcomes must occur, or one of the branches above would have checked nothing.
  EXPECT_GT(kept, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace app
