// Strict JSON reading: what the library would accept or crash on, refused with a position.
#include "engine/core/JsonText.h"

#include <gtest/gtest.h>

namespace {

using engine::JsonDocument;
using engine::JsonError;

struct BadJson {
  const char* what;
  std::string text;
  // The line the error must report, counted from 1.
  int line;
  // A fragment to be found in the reason, so the rest of the wording may change.
  const char* reason;
};
class BadJsonTest : public ::testing::TestWithParam<BadJson> {};

// Only JsonError is caught. An exception of the library's own that slipped through unconverted
// would escape and fail the test.
TEST_P(BadJsonTest, IsRefusedWithItsLineAndReason) {
  const BadJson& c = GetParam();
  try {
    (void)JsonDocument::parse(c.text);
    FAIL() << "accepted: " << c.what;
  } catch (const JsonError& e) {
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    // The library starts its messages with this prefix; the reason must not pass it on.
    EXPECT_EQ(e.reason().find("[json.exception"), std::string::npos) << e.what();
  }
}

// Gives depth opening brackets and as many closing ones, so nested(2) is "[[]]".
std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadJsonTest,
    ::testing::Values(BadJson{"syntax", "{\n  \"a\": [1, 2,\n}", 3, "syntax error"},
                      // The library throws out_of_range for these, not a parse error.
                      BadJson{"number beyond double", "{\"a\":\n 1e400}", 2, "number overflow"},
                      BadJson{"negative number beyond double", "[-1e400]", 1, "number overflow"},
                      BadJson{"duplicate key", "{\"a\": 1,\n \"b\": {\"c\": 1, \"c\": 2}}", 2,
                              "\"c\" appears twice"},
                      BadJson{"deep arrays (would overflow the stack)", nested(100000), 1, "nested deeper"},
                      BadJson{"deep objects",
                              [] {
                                // Objects need their own case, since a depth check on arrays alone
                                // would let them through.
                                std::string s;
                                for (int i = 0; i < 5000; ++i) s += "{\"a\":";
                                return s + "1" + std::string(5000, '}');
                              }(),
                              1, "nested deeper"},
                      BadJson{"bad UTF-8", "[\"\xff\"]", 1, "UTF-8"},
                      BadJson{"empty", "", 1, "syntax error"}),
    [](const auto& p) {
      // Test names allow only letters, digits and underscores, so "bad UTF-8" becomes "bad_UTF_8".
      std::string n = p.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(JsonDocument, KeepsTheLineOfEveryObjectAndAcceptsNestingUpToTheLimit) {
  const auto doc = JsonDocument::parse("{\"a\": [\n  {\"b\": 1},\n\n  {\"c\": {}}]}");
  EXPECT_EQ(doc.lineOf(doc.root()), 1);
  EXPECT_EQ(doc.lineOf(doc.root()["a"][0]), 2);
  EXPECT_EQ(doc.lineOf(doc.root()["a"][1]["c"]), 4);
  EXPECT_EQ(doc.lineOf(doc.root()["a"]), 0);  // arrays are not tracked
  const nlohmann::json other = nlohmann::json::object();
  EXPECT_EQ(doc.lineOf(other), 0);

  // The limit is inclusive: exactly kMaxJsonDepth levels pass and one more is refused.
  EXPECT_NO_THROW((void)JsonDocument::parse(nested(engine::kMaxJsonDepth)));
  EXPECT_THROW((void)JsonDocument::parse(nested(engine::kMaxJsonDepth + 1)), JsonError);
}

TEST(JsonDocument, ShortDumpsCutLongValues) {
  const nlohmann::json big = nlohmann::json::array({std::string(10000, 'x')});
  EXPECT_LE(engine::shortDump(big).size(), 40u);
  EXPECT_EQ(engine::shortDump(nlohmann::json{1, 2}), "[1,2]");
  // The largest float is about 3.4e38, so 3.0e38 fits and 3.5e38 does not, though both are fine
  // doubles. The sign makes no difference, and a string is refused even if it spells a number.
  EXPECT_TRUE(engine::fitsFloat(nlohmann::json(3.0e38)));
  EXPECT_FALSE(engine::fitsFloat(nlohmann::json(3.5e38)));
  EXPECT_FALSE(engine::fitsFloat(nlohmann::json(-1e39)));
  EXPECT_FALSE(engine::fitsFloat(nlohmann::json("1")));
}

}  // namespace
