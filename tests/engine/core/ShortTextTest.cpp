// Quotes of outside input in messages stay short, and short messages stay as they are.
#include "engine/core/ShortText.h"

#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ShortText, LongQuotesAreCutAndShortMessagesKept) {
  const std::string longKey(3000, 'k');
  const struct {
    std::string message;
    std::string expected;
  } cases[] = {
      {"s.json: unknown setting \"pingHots\"", "s.json: unknown setting \"pingHots\""},
      {"a.json: unknown key \"" + longKey + "\" (a script holds \"events\")",
       "a.json: unknown key \"" + std::string(40, 'k') + "...\" (a script holds \"events\")"},
      {"t.json: track 'x" + longKey + "'", "t.json: track 'x" + std::string(39, 'k') + "...'"},
      // An apostrophe with no partner is plain text.
      {"can't read 'b.json'", "can't read 'b.json'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortText(c.message), c.expected);
}

TEST(ShortText, AMessageLongWithoutQuotesIsCutAtItsLimit) {
  const std::string message = "field " + std::string(5000, 'x');
  const std::string shown = shortText(message);
  EXPECT_EQ(shown.size(), 400u);
  EXPECT_EQ(shown.substr(397), "...");
  EXPECT_EQ(shown.substr(0, 6), "field ");
}

}  // namespace
}  // namespace engine
