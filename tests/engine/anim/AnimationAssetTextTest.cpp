// Animator controller and timeline files as text: what the JSON library alone would have crashed
// on or let through, refused with the file's name.
#include <gtest/gtest.h>

#include "engine/anim/AnimatorControllerAsset.h"
#include "engine/anim/TimelineAsset.h"

namespace {

using engine::AnimatorControllerAsset;
using engine::AnimatorControllerError;
using engine::TimelineAsset;
using engine::TimelineError;

// Each case holds one defect, so the fragment beside it shows which check refused the text. 1e400
// is too large even for a double (about 1.8e308), while 1e39 fits a double but not a float (about
// 3.4e38). 4294967296 is 2^32, one past the largest unsigned 32-bit value.
TEST(AnimationAssetText, BadControllerTextIsRefusedNamingTheFile) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"states": [{"name": "Idle", "length": 1e400}]})", "kick.json:1:"},
      {R"({"states": [{"name": "Idle", "name": "Run"}]})", "appears twice"},
      {R"({"states": [{"name": "Idle", "length": 1e39}]})", "beyond the range of a float"},
      {R"({"states": [{"name": "Idle", "events": [{"time": 0, "function": "f", "arg": 4294967296}]}]})",
       "does not fit a 32-bit integer"},
      {R"({"parameters": [{"name": "p", "type": "float", "default": -1e39}], "states": [{"name": "Idle"}]})",
       "beyond the range of a float"},
  };
  for (const auto& c : cases) {
    try {
      (void)AnimatorControllerAsset::parse(c.text, "kick", "kick.json");
      // Reached only if parse returned. An exception of some other type escapes the catch below
      // and fails the test as well.
      ADD_FAILURE() << c.text;
    } catch (const AnimatorControllerError& e) {
      // Checked apart from the case's own fragment, since most fragments do not contain the file
      // name.
      EXPECT_NE(std::string(e.what()).find("kick.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // /dev/zero never reaches an end, so a reader that waited for one would not return.
  EXPECT_THROW((void)AnimatorControllerAsset::readFile("/dev/zero"), AnimatorControllerError);
  // Every state keeps its list of transitions, so thousands of both would multiply.
  std::string states;
  // The names s0 to s1024 are all different, so the duplicate-name check cannot be what refuses
  // this text. 1025 states is one over the limit.
  for (int i = 0; i < 1025; ++i)
    states += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) + "\"}";
  try {
    (void)AnimatorControllerAsset::parse("{\"states\": [" + states + "]}", "many", "many.json");
    ADD_FAILURE() << "accepted 1025 states";
  } catch (const AnimatorControllerError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 1024"), std::string::npos) << e.what();
  }
  // The smallest accepted text, so a parser that refused everything would fail here.
  EXPECT_EQ(
      AnimatorControllerAsset::parse(R"({"states": [{"name": "Idle"}]})", "ok", "ok.json")->states().size(),
      1u);
}

// Works like the controller test above. -9999999999 lies below the 32-bit minimum of -2147483648,
// and 1e39 sits inside a position array, so the range checks must also reach nested numbers.
TEST(AnimationAssetText, BadTimelineTextIsRefusedNamingTheFile) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"duration": -1e400})", "caught.json:1:"},
      {R"({"duration": 1, "duration": 2})", "appears twice"},
      {R"({"duration": 1, "tracks": [{"type": "transform", "target": "A",
           "keys": [{"time": 0, "position": [1e39, 0, 0]}]}]})",
       "float-sized"},
      {R"({"duration": 1, "tracks": [{"type": "signal", "time": 0,
           "calls": [{"target": "A", "component": "B", "op": "c", "arg": -9999999999}]}]})",
       "does not fit a 32-bit integer"},
  };
  for (const auto& c : cases) {
    try {
      (void)TimelineAsset::parse(c.text, "caught", "caught.json");
      ADD_FAILURE() << c.text;
    } catch (const TimelineError& e) {
      EXPECT_NE(std::string(e.what()).find("caught.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW((void)TimelineAsset::readFile("/dev/zero"), TimelineError);
  // Signals written latest first still play in time order, equal times in written order.
  const auto ordered = TimelineAsset::parse(R"({"duration": 3, "tracks": [
      {"type": "signal", "time": 2, "calls": [{"target": "A", "component": "B", "op": "late"}]},
      {"type": "signal", "time": 1, "calls": [{"target": "A", "component": "B", "op": "first"}]},
      {"type": "signal", "time": 1, "calls": [{"target": "A", "component": "B", "op": "second"}]}]})",
                                            "order", "order.json");
  // An ASSERT, because the lines below index three elements.
  ASSERT_EQ(ordered->signals.size(), 3u);
  // The file gives times 2, 1, 1. Sorting by time must keep the two signals at 1 in written order,
  // which needs a stable sort.
  EXPECT_EQ(ordered->signals[0].calls[0].op, "first");
  EXPECT_EQ(ordered->signals[1].calls[0].op, "second");
  EXPECT_EQ(ordered->signals[2].calls[0].op, "late");
  EXPECT_DOUBLE_EQ(TimelineAsset::parse(R"({"duration": 2})", "ok", "ok.json")->duration, 2.0);
}

}  // namespace
