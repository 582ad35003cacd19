// Scripted input timelines: what each event does to the input state, and what a bad one says.
#include "app/InputScript.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/NetworkService.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SimulatedNetwork.h"

namespace app {
namespace {

// Four events are spread over seven frames, with gaps, so the test sees both the frame an event
// belongs to and the frames after it in which its effect stays or ends.
TEST(InputScript, EventsReachTheInputStateInTheirFrame) {
  engine::Engine e;
  e.log().setConsole(false);
  auto& input = e.emplaceService<engine::Input>();
  const auto script = InputScript::parse(R"({"events": [
      {"frame": 2, "axis": "Horizontal", "value": 0.5},
      {"frame": 2, "key": "Escape"},
      {"frame": 4, "key": "P", "action": "down"},
      {"frame": 6, "key": "P", "action": "up"}]})",
                                         "t.json");
  std::vector<std::string> seen;
  for (std::uint64_t f = 1; f <= 7; ++f) {
    // Feeding comes before the step, so the events of frame f are already in the input state when
    // that frame runs. The queries below then read what the frame saw.
    script.feed(f, input);
    e.step(1.0 / 60.0);
    // One short code per frame: H for an axis off zero, Esc for the key going down, esc for it
    // going up, P for a key that is held. Frame 2 gives "HEsc". The P that goes down in frame 4
    // shows in frames 4 and 5 and is gone in frame 6, the frame of its "up" event.
    std::string s;
    if (input.getAxis("Horizontal") != 0.0f) s += "H";
    if (input.getKeyDown(engine::Key::Escape)) s += "Esc";
    if (input.getKeyUp(engine::Key::Escape)) s += "esc";
    if (input.getKey(engine::Key::P)) s += "P";
    seen.push_back(s);
  }
  // A press is down in its frame and up in the next; an axis keeps its value.
  EXPECT_EQ(seen, (std::vector<std::string>{"", "HEsc", "Hesc", "HP", "HP", "H", "H"}));
}

// A whole script text with one thing wrong, and a part of the message it must produce. Three
// tables use this type: Cases, PointerCases and PlatformEvents.
struct BadScript {
  const char* json;
  const char* message;
};
class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScriptTest, NamesTheEventAndTheProblem) {
  // Only InputScriptError is caught. Any other exception leaves the test body and is reported as a
  // failure, so a parser error that is not translated shows up here too.
  try {
    (void)InputScript::parse(GetParam().json, "in.json");
    FAIL() << "accepted a bad script";
  } catch (const InputScriptError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    // rfind with position 0 can match only at the very start, so this tests that the message
    // begins with the name given to parse().
    EXPECT_EQ(std::string(e.what()).rfind("in.json", 0), 0u) << e.what();
  }
}

// The large numbers each test a different limit. 1e400 is beyond a double, so the JSON parser
// refuses it. 1e39 fits a double but not a float, whose maximum is about 3.4e38, so the pointer
// check must catch it. Button 4294967296 is 2^32 and would turn into a valid 0 if it were cut to
// 32 bits before the range check. Frame 18446744073709551615 is the largest unsigned 64-bit value.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScriptTest,
    ::testing::Values(
        BadScript{"[1, 2]", "expected {\"events\": [...]}"},
        BadScript{R"({"events": [{"axis": "Horizontal", "value": 1}]})", "event 0: \"frame\""},
        BadScript{R"({"events": [{"frame": 0, "key": "P"}]})", "from 1"},
        BadScript{R"({"events": [{"frame": 1, "axis": "Horizontal", "value": 2}]})", "-1 to 1"},
        BadScript{R"({"events": [{"frame": 1, "key": "p"}]})", "unknown key \"p\""},
        BadScript{R"({"events": [{"frame": 1, "key": "P", "action": "hold"}]})", "\"action\""},
        BadScript{R"({"events": [{"frame": 1, "click": ""}]})", "object path"},
        BadScript{R"({"events": [{"frame": 1}]})", "exactly one of"},
        BadScript{R"({"events": [{"frame": 1, "key": "P", "colour": 1}]})", "unknown key \"colour\""},
        BadScript{"{\"events\": [", "not valid JSON"},
        // Once aborted the game (an exception the parser did not catch).
        BadScript{R"({"events": [{"frame": 1, "axis": "Horizontal", "value": 1e400}]})", "number overflow"},
        BadScript{R"({"events": [{"frame": 1, "scroll": -1e400}]})", "number overflow"},
        // Once accepted silently.
        BadScript{R"({"events": [], "evnts": []})", "unknown key \"evnts\""},
        BadScript{R"({"events": [{"frame": 1, "frame": 2, "key": "P"}]})", "appears twice"},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "button": 4294967296,
                                                "action": "down"}]})",
                  "\"button\" is 0, 1 or 2"},
        BadScript{R"({"events": [{"frame": 1, "key": "P", "action": 1}]})", "\"action\" must be a string"},
        BadScript{R"({"events": [{"frame": 1, "axis": "Jump", "value": 1}]})", "unknown axis \"Jump\""},
        BadScript{R"({"events": [{"frame": 1, "key": "P", "value": 1}]})", "\"value\" belongs to an axis"},
        BadScript{R"({"events": [{"frame": 1, "click": "A", "action": "down"}]})", "\"action\" belongs to"},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1e39, 0]}]})", "\"pointer\" must be"},
        BadScript{R"({"events": [{"frame": 18446744073709551615, "key": "P"}]})", "\"frame\""}));

// What the pointers and the mouse read after a frame: "id:phase@x,y" per pointer, then the
// mouse's motion and whether the primary pointer is held.
std::string pointers(const engine::Input& in) {
  std::string out;
  // Pointers are listed in the order the input holds them, which the expected strings rely on.
  // Coordinates are cut to whole numbers, so the scripts use whole pixels.
  for (std::size_t i = 0; i < in.touchCount(); ++i) {
    const engine::Touch& t = in.touch(i);
    out += std::to_string(t.id) + ":" + engine::touchPhaseName(t.phase) + "@" +
           std::to_string(static_cast<int>(t.position.x)) + "," +
           std::to_string(static_cast<int>(t.position.y)) + " ";
  }
  // Motion appears only if one of the two axes is not zero, which keeps the text of a frame
  // without motion short.
  if (in.getAxis("Mouse X") != 0.0f || in.getAxis("Mouse Y") != 0.0f) {
    // %g prints 0.75 rather than 0.750000, so the expected strings stay readable. snprintf never
    // writes past the buffer, whatever the values are.
    char motion[64];
    std::snprintf(motion, sizeof motion, "mouse %g,%g ", static_cast<double>(in.getAxis("Mouse X")),
                  static_cast<double>(in.getAxis("Mouse Y")));
    out += motion;
  }
  // The last part is always present and has no space after it, so a frame with no pointer and no
  // motion reads just "-".
  out += in.pointerHeld() ? "held" : "-";
  return out;
}

// `events` holds only the list items, without the object around them. The length of `frames` also
// sets how many frames the test runs, so an extra "-" at the end checks that an ended pointer is
// gone one frame later.
struct PointerScript {
  const char* name;
  const char* events;
  std::vector<std::string> frames;  // pointers() after frames 1, 2, ...
};
class PointerScriptTest : public ::testing::TestWithParam<PointerScript> {};

TEST_P(PointerScriptTest, ReachesThePointersInItsFrames) {
  engine::Engine e;
  e.log().setConsole(false);
  auto& input = e.emplaceService<engine::Input>();
  // The wrapper is added here, so a row must contain comma-separated events and no brackets of its
  // own.
  const auto script = InputScript::parse(std::string("{\"events\": [") + GetParam().events + "]}", "t.json");
  std::vector<std::string> seen;
  // Script frames count from 1, so the result of frame f lands at index f - 1 of both lists.
  for (std::uint64_t f = 1; f <= GetParam().frames.size(); ++f) {
    script.feed(f, input);
    e.step(1.0 / 60.0);
    seen.push_back(pointers(input));
  }
  EXPECT_EQ(seen, GetParam().frames);
}

// In TwoFingers, finger 3 has two events in frame 3 and shows once, at the later position 530,610,
// while finger 0, with no event, reads as stationary. The cancel in frame 4 keeps 100,200 although
// its event says 0,0. In TapWithinAFrame a pointer that begins and ends in one frame shows only
// the end, and as it is not the primary one the frame reads "-". In MouseDelta, 0.5 + 0.25 gives
// 0.75, and button 1 neither makes a pointer nor counts as held.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointerScriptTest,
    ::testing::Values(
        // Without an id a pointer event is the primary pointer, as every older script meant.
        PointerScript{"PrimaryByButton",
                      R"({"frame": 1, "pointer": [10, 20]},
                         {"frame": 2, "pointer": [10, 20], "button": 0, "action": "down"},
                         {"frame": 3, "pointer": [15, 20], "id": 0},
                         {"frame": 4, "pointer": [15, 20], "button": 0, "action": "up"})",
                      {"-", "0:began@10,20 held", "0:moved@15,20 held", "0:ended@15,20 -", "-"}},
        PointerScript{
            "TwoFingers",
            R"({"frame": 1, "pointer": [100, 200], "phase": "began"},
                         {"frame": 2, "pointer": [500, 600], "id": 3, "phase": "began"},
                         {"frame": 3, "pointer": [520, 600], "id": 3},
                         {"frame": 3, "pointer": [530, 610], "id": 3, "phase": "moved"},
                         {"frame": 4, "pointer": [530, 610], "id": 3, "phase": "ended"},
                         {"frame": 4, "pointer": [0, 0], "id": 0, "phase": "cancelled"})",
            {"0:began@100,200 held", "0:stationary@100,200 3:began@500,600 held",
             "0:stationary@100,200 3:moved@530,610 held", "0:cancelled@100,200 3:ended@530,610 -", "-"}},
        PointerScript{"TapWithinAFrame",
                      R"({"frame": 1, "pointer": [7, 8], "id": 2, "phase": "began"},
                         {"frame": 1, "pointer": [9, 8], "id": 2, "phase": "ended"})",
                      {"2:ended@9,8 -", "-"}},
        // Motion adds up within a frame and is gone in the next.
        PointerScript{"MouseDelta",
                      R"({"frame": 1, "mouseDelta": [0.5, -1]},
                         {"frame": 1, "mouseDelta": [0.25, 0]},
                         {"frame": 2, "pointer": [1, 1], "button": 1, "action": "down"},
                         {"frame": 2, "mouseDelta": [-2, 0]})",
                      {"mouse 0.75,-1 -", "mouse -2,0 -", "-"}}),
    [](const ::testing::TestParamInfo<PointerScript>& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(
    PointerCases, BadScriptTest,
    ::testing::Values(
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "id": -1}]})",
                  "event 0: \"id\" is a pointer id"},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "id": 256}]})",
                  "from 0 (the primary pointer) to 255"},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "id": 1.5}]})", "got 1.5"},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "id": "1"}]})", "\"id\" is a pointer id"},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "phase": "stationary"}]})",
                  "\"phase\" is \"began\", \"moved\", \"ended\" or \"cancelled\", got \"stationary\""},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "phase": 0}]})", "\"phase\" is"},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "id": 2, "button": 0, "action": "down"}]})",
                  "mouse buttons belong to the primary pointer"},
        BadScript{
            R"({"events": [{"frame": 1, "pointer": [1, 2], "button": 0, "action": "down", "phase": "began"}]})",
            "not both"},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "phase": "began", "action": "down"}]})",
                  "\"action\" belongs to"},
        BadScript{R"({"events": [{"frame": 1, "key": "P", "id": 1}]})", "\"id\" belongs to a pointer event"},
        BadScript{R"({"events": [{"frame": 1, "click": "A", "phase": "began"}]})",
                  "\"phase\" belongs to a pointer"},
        BadScript{R"({"events": [{"frame": 1, "pointer": [1, 2], "mouseDelta": [1, 1]}]})", "exactly one of"},
        BadScript{R"({"events": [{"frame": 1, "mouseDelta": [1]}]})", "\"mouseDelta\" must be [x, y]"},
        BadScript{R"({"events": [{"frame": 1, "mouseDelta": [1, 1e39]}]})", "\"mouseDelta\" must be"},
        BadScript{R"({"events": [{"frame": 1, "mouseDelta": [1, 2], "fingers": 2}]})",
                  "unknown key \"fingers\""},
        // The line the event is on, in a file of several lines.
        BadScript{"{\"events\": [\n{\"frame\": 1, \"pointer\": [1, 2]},\n{\"frame\": 2, \"pointer\": [1, 2], "
                  "\"id\": 9999}]}",
                  "in.json:3: event 1: \"id\""}));

// A recording as the game writes one, to be spoilt one way per case.
constexpr const char* kRecording =
    R"({"version":1,"game":"sightline 0.1","start":{"scene":"Start","sceneDigest":"0123456789abcdef",)"
    R"("prefs":[],"store":[{"key":"Coins","int":5}],"device":"phone","screen":[1080,2340],"window":false,)"
    R"("touchOnly":false,"network":"","adsFill":1.0,"adPacing":60.0,"adSeed":1,"randomInput":null,"dt":0.02,)"
    R"("pingMs":null,"adsShowFailure":0.0,"analyticsDeps":""},)"
    "\"events\":[\n"
    R"({"frame":1,"axis":"Horizontal","value":0.5})"
    "\n"
    R"(,{"frame":1,"dt":0.02})"
    "\n"
    R"(,{"frame":2,"button":0,"action":"down"})"
    "\n"
    R"(,{"frame":2,"dt":0.02})"
    "\n"
    R"(,{"frame":2,"checksum":"00000000000000ff"})"
    "\n]}\n";

// Replaces only the first match, so `from` must hold enough text to pick its place. For example,
// "dt":0.02 followed by a closing brace skips the start object, where a comma follows, and hits
// the end of frame 1.
std::string spoilt(const std::string& from, const std::string& to) {
  std::string text = kRecording;
  const auto at = text.find(from);
  // Guards the table against a change to kRecording: a search text that no longer occurs is
  // reported, not silently run on an unspoilt recording. It is EXPECT because the ASSERT macros
  // work only in functions that return void.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The five entries of the recording are split by kind. The axis and button entries become the two
// script events, the two "dt" entries mark the ends of frames 1 and 2, and the checksum becomes a
// checkpoint.
TEST(InputScript, ReadsARecordingsStartFramesAndCheckpoints) {
  const InputScript script = InputScript::parse(kRecording, "play.json");
  // ASSERT, because the next line dereferences the result. An ordinary script is no recording and
  // has nothing to dereference.
  ASSERT_TRUE(script.recording());
  const Recording& rec = *script.recording();
  EXPECT_EQ(rec.frames(), 2u);
  EXPECT_EQ(rec.start.scene, "Start");
  EXPECT_EQ(rec.start.screenWidth, 1080);
  ASSERT_NE(rec.checkpointAt(2), nullptr);
  // The 16 digits are read as hexadecimal, so "00000000000000ff" is 255.
  EXPECT_EQ(rec.checkpointAt(2)->checksum, 0xffu);
  // A frame without a checksum gives a null pointer, so callers have to test the result before
  // using it.
  EXPECT_EQ(rec.checkpointAt(1), nullptr);
  EXPECT_EQ(script.events().size(), 2u);
}

// `text` is a std::string, unlike the pointer in BadScript, because spoilt() builds each text at
// run time and the row must own it.
struct BadRecording {
  const char* name;
  std::string text;
  const char* message;
};
class BadRecordingTest : public ::testing::TestWithParam<BadRecording> {};

TEST_P(BadRecordingTest, NamesTheFileAndTheProblem) {
  // As in BadScriptTest, an exception of another type is not caught and fails the test.
  try {
    (void)InputScript::parse(GetParam().text, "play.json");
    FAIL() << "accepted a bad recording";
  } catch (const InputScriptError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind("play.json", 0), 0u) << e.what();
  }
}

// A "dt" entry closes its frame, and the order rows follow from that: a button in frame 1 comes
// too late after frame 1 has closed, a "dt" for frame 3 skips frame 2, and a checksum for frame 3
// comes when only 2 frames have ended. The second cut stops at the first ",{", so the axis event
// is there but no frame was closed. Text that merely stops gets its own message, while garbage in
// the middle is reported as invalid JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRecordingTest,
    ::testing::Values(
        BadRecording{"newer_version", spoilt(R"("version":1)", R"("version":2)"), "recordings of version 1"},
        BadRecording{"no_start", spoilt(R"("start":{)", R"("begin":{)"), "unknown key \"begin\""},
        BadRecording{"a_start_key_missing", spoilt(R"("adSeed":1,)", ""), "\"start\": missing \"adSeed\""},
        BadRecording{"a_bad_digest", spoilt("0123456789abcdef", "0123"), "\"sceneDigest\""},
        BadRecording{"a_store_value_of_two_types", spoilt(R"("int":5)", R"("int":5,"float":1)"), "\"store\""},
        BadRecording{"an_unknown_network", spoilt(R"("network":"")", R"("network":"wifi")"), "\"network\""},
        BadRecording{"a_frame_listed_after_it_ended",
                     spoilt(R"({"frame":2,"button")", R"({"frame":1,"button")"), "out of order"},
        BadRecording{"a_frame_skipped", spoilt(R"({"frame":2,"dt")", R"({"frame":3,"dt")"), "out of order"},
        BadRecording{"a_checksum_before_its_frame_ended",
                     spoilt(R"({"frame":2,"checksum")", R"({"frame":3,"checksum")"), "out of order"},
        BadRecording{"a_negative_dt", spoilt(R"("dt":0.02})", R"("dt":-1})"), "\"dt\""},
        BadRecording{"a_short_checksum", spoilt("00000000000000ff", "ff"), "16 hexadecimal digits"},
        BadRecording{"two_kinds_in_one_event", spoilt(R"("button":0,)", R"("button":0,"scroll":1,)"),
                     "exactly one of"},
        BadRecording{"a_touch_phase_unknown",
                     spoilt(R"("button":0,"action":"down")", R"("pointer":[1,2],"id":1,"phase":"lifted")"),
                     "\"phase\""},
        BadRecording{"garbage_inside", spoilt(R"(,{"frame":2,"dt":0.02})", "{{{"), "not valid JSON"},
        BadRecording{"cut_inside_the_opening", std::string(kRecording).substr(0, 60),
                     "the recording stops before its first frame ended"},
        BadRecording{"cut_inside_its_first_frame",
                     std::string(kRecording).substr(0, std::string(kRecording).find(",{")),
                     "the recording stops before its first frame ended"},
        // A script names only what a person scripts; the recording's own kinds are not for it.
        BadRecording{"a_frame_time_in_a_script", R"({"events": [{"frame": 1, "dt": 0.1}]})",
                     "unknown key \"dt\""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InputScript, ReadsOnlyRegularFilesOfBoundedSize) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory. mkfifo below fails if its name is already taken.
  const auto dir = std::filesystem::temp_directory_path() / ("sightline-input-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A pipe once blocked the run forever and /dev/zero filled the memory.
  for (const auto& [file, reason] :
       std::vector<std::pair<std::filesystem::path, std::string>>{{"/dev/zero", "not a regular file"},
                                                                  {dir / "fifo", "not a regular file"},
                                                                  {dir, "is a directory"}}) {
    // Each file gets its own try block, so one wrong result does not keep the others from being
    // checked.
    try {
      (void)InputScript::read(file);
      // ADD_FAILURE records the failure and goes on. FAIL would return here, skipping the
      // remaining files and the removal of the directory.
      ADD_FAILURE() << file;
    } catch (const InputScriptError& e) {
      // The whole message is compared, not a part of it. `reason` only selects which of the two
      // full endings is expected.
      EXPECT_EQ(std::string(e.what()),
                file.string() + ": " +
                    (reason == "is a directory" ? "is a directory, not a file"
                                                : "is not a regular file (a device, pipe or socket)"));
    }
  }
  // Removes the pipe along with its directory, which needs no opening of the pipe.
  std::filesystem::remove_all(dir);
}

// --- platform events: the network and the screen change at the start of their frame ----------

INSTANTIATE_TEST_SUITE_P(
    PlatformEvents, BadScriptTest,
    ::testing::Values(
        BadScript{R"({"events": [{"frame": 1, "network": "flaky"}]})",
                  "\"network\" is \"online\", \"offline\""},
        BadScript{R"({"events": [{"frame": 1, "network": 1}]})", "\"network\" is"},
        BadScript{R"({"events": [{"network": "offline"}]})", "event 0: \"frame\""},
        BadScript{R"({"events": [{"frame": 0, "screen": "portrait"}]})", "\"frame\" must be"},
        BadScript{R"({"events": [{"frame": 1, "network": "offline", "key": "P"}]})",
                  "unknown key \"key\" (a network event holds"},
        BadScript{R"({"events": [{"frame": 1, "network": "offline", "screen": "portrait"}]})", "give one of"},
        BadScript{R"({"events": [{"frame": 1, "screen": "sideways"}]})", "\"portrait\" or \"landscape\""},
        BadScript{R"({"events": [{"frame": 1, "screen": [0, 600]}]})", "whole pixels from 1 to 16384"},
        BadScript{R"({"events": [{"frame": 1, "screen": [800, 16385]}]})", "whole pixels"},
        BadScript{R"({"events": [{"frame": 1, "screen": [800.5, 600]}]})", "whole pixels"},
        BadScript{R"({"events": [{"frame": 1, "screen": [-800, 600]}]})", "whole pixels"},
        BadScript{R"({"events": [{"frame": 1, "screen": [800]}]})", "whole pixels"}));

// Stands for the machine's own network, which a scripted change replaces with a simulated one.
class MachineNetwork : public engine::NetworkBackend {
 public:
  // Reports a working connection at all times, so any "down" in the test below must come from a
  // scripted change.
  engine::NetworkReachability reachability() override {
    return engine::NetworkReachability::ReachableViaLocalAreaNetwork;
  }
  // No ping is ever started. The test itself asks only whether the network is reachable, so a null
  // result is enough to satisfy the interface.
  std::shared_ptr<engine::Ping> startPing(std::string_view) override { return nullptr; }
};

TEST(InputScript, PlatformEventsChangeTheNetworkAndTheScreenInTheirFrame) {
  engine::Engine e;
  e.log().setConsole(false);
  // The service takes ownership of the backend through the unique_ptr, and is therefore free to
  // drop it when a script puts a simulated network in its place.
  auto& network = e.emplaceService<engine::NetworkService>(std::make_unique<MachineNetwork>(), "192.0.2.7");
  auto& screen = engine::Screen::install(e, "notch");
  const auto script = InputScript::parse(R"({"events": [
      {"frame": 2, "network": "offline"},
      {"frame": 3, "screen": "landscape"},
      {"frame": 4, "network": "slow"},
      {"frame": 4, "screen": "landscape"},
      {"frame": 5, "screen": [800, 600]},
      {"frame": 6, "screen": "portrait"}]})",
                                         "t.json");
  // Network and screen entries share the "events" array with key and pointer entries but are kept
  // in a list of their own, so that feedPlatform() and feed() can each handle their kind. This
  // script has only platform entries, which leaves events() empty.
  ASSERT_EQ(script.platformEvents().size(), 6u);
  EXPECT_TRUE(script.events().empty());
  std::vector<std::string> seen;
  engine::ScreenRect turned;
  for (std::uint64_t f = 1; f <= 6; ++f) {
    // Takes the engine rather than the input, because these events act on its network and screen.
    // As with feed(), it comes before the step, so the change already holds in its own frame.
    script.feedPlatform(f, e);
    e.step(1.0 / 60.0);
    // Frame 3 is the first one in landscape. The safe area is saved here because later frames
    // change the screen again.
    if (f == 3) turned = screen.safeArea();
    // The cast gives null for MachineNetwork, which tells whether the backend has been replaced.
    // The backend is fetched anew each frame, since a pointer kept from an earlier one could refer
    // to an object that is gone.
    const auto* simulated = dynamic_cast<engine::SimulatedNetwork*>(&network.backend());
    seen.push_back(std::string(simulated ? "sim " : "machine ") + (network.reachable() ? "up " : "down ") +
                   std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
  }
  // An orientation is a target, not a toggle: the second "landscape" in frame 4 leaves 2340x1080
  // as it is. "portrait" in frame 6 swaps the sides of the current size, 800x600, and does not
  // return to the original 1080x2340. A slow network still counts as reachable.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"machine up 1080x2340", "sim down 1080x2340", "sim down 2340x1080",
                                      "sim up 2340x1080", "sim up 800x600", "sim up 600x800"}));
  // Turned, the notch's inset moves to the left edge (and the home bar's to the right).
  EXPECT_EQ(turned, (engine::ScreenRect{100, 0, 2140, 1080}));
}

}  // namespace
}  // namespace app
