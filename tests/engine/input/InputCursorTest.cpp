// The system cursor's state: shown by default, and a backend's handler told of it at once and on
// every change.
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/Input.h"

namespace engine {
namespace {

TEST(InputCursor, HandlerHearsTheCurrentStateAndEveryChange) {
  Input input;
  EXPECT_TRUE(input.cursorVisible());
  input.setCursorVisible(false);
  std::vector<bool> heard;
  input.setCursorHandler([&](bool visible) { heard.push_back(visible); });
  EXPECT_EQ(heard, std::vector<bool>{false});
  input.setCursorVisible(false);  // no change: nothing to tell
  input.setCursorVisible(true);
  input.setCursorVisible(false);
  EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
  input.setCursorHandler({});
  input.setCursorVisible(true);
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_TRUE(input.cursorVisible());
}

}  // namespace
}  // namespace engine
