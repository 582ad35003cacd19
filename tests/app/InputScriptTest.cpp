// Scripted input timelines: what each event does to the input state, and what a bad one says.
#include "app/InputScript.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace app {
namespace {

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
    script.feed(f, input);
    e.step(1.0 / 60.0);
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

struct BadScript {
  const char* json;
  const char* message;
};
class BadScriptTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadScriptTest, NamesTheEventAndTheProblem) {
  try {
    (void)InputScript::parse(GetParam().json, "in.json");
    FAIL() << "accepted a bad script";
  } catch (const InputScriptError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind("in.json", 0), 0u) << e.what();
  }
}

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

// A recording as the game writes one, to be spoilt one way per case.
constexpr const char* kRecording =
    R"({"version":1,"game":"sightline 0.1","start":{"scene":"Start","sceneDigest":"0123456789abcdef",)"
    R"("prefs":[],"store":[{"key":"Coins","int":5}],"device":"phone","screen":[1080,2340],"window":false,)"
    R"("touchOnly":false,"network":"","adsFill":1.0,"adPacing":60.0,"adSeed":1,"randomInput":null,"dt":0.02},)"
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

std::string spoilt(const std::string& from, const std::string& to) {
  std::string text = kRecording;
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(InputScript, ReadsARecordingsStartFramesAndCheckpoints) {
  const InputScript script = InputScript::parse(kRecording, "play.json");
  ASSERT_TRUE(script.recording());
  const Recording& rec = *script.recording();
  EXPECT_EQ(rec.frames(), 2u);
  EXPECT_EQ(rec.start.scene, "Start");
  EXPECT_EQ(rec.start.screenWidth, 1080);
  ASSERT_NE(rec.checkpointAt(2), nullptr);
  EXPECT_EQ(rec.checkpointAt(2)->checksum, 0xffu);
  EXPECT_EQ(rec.checkpointAt(1), nullptr);
  EXPECT_EQ(script.events().size(), 2u);
}

struct BadRecording {
  const char* name;
  std::string text;
  const char* message;
};
class BadRecordingTest : public ::testing::TestWithParam<BadRecording> {};

TEST_P(BadRecordingTest, NamesTheFileAndTheProblem) {
  try {
    (void)InputScript::parse(GetParam().text, "play.json");
    FAIL() << "accepted a bad recording";
  } catch (const InputScriptError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind("play.json", 0), 0u) << e.what();
  }
}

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
        BadRecording{"a_touch_without_its_phase",
                     spoilt(R"("button":0,"action":"down")", R"("touch":1,"at":[1,2])"), "\"phase\""},
        BadRecording{"a_touch_phase_unknown",
                     spoilt(R"("button":0,"action":"down")", R"("touch":1,"phase":"lifted","at":[1,2])"),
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
  const auto dir = std::filesystem::temp_directory_path() / ("sightline-input-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A pipe once blocked the run forever and /dev/zero filled the memory.
  for (const auto& [file, reason] :
       std::vector<std::pair<std::filesystem::path, std::string>>{{"/dev/zero", "not a regular file"},
                                                                  {dir / "fifo", "not a regular file"},
                                                                  {dir, "is a directory"}}) {
    try {
      (void)InputScript::read(file);
      ADD_FAILURE() << file;
    } catch (const InputScriptError& e) {
      EXPECT_EQ(std::string(e.what()),
                file.string() + ": " +
                    (reason == "is a directory" ? "is a directory, not a file"
                                                : "is not a regular file (a device, pipe or socket)"));
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace app
