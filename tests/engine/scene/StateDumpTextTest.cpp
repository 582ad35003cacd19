// Dump text never aborts on bytes that are not UTF-8: the check and the escape that store keys and
// the command line rely on.
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/StateDump.h"

namespace {

// Checks how text that may not be UTF-8 is recognised, escaped and dumped. Each table row gives
// raw bytes, whether they are valid and how they look escaped; valid text must come back
// unchanged. The last test puts a bad byte into a JSON key and dumps it.
struct Utf8Case {
  const char* name;
  // A std::string carries its length, so the row with a NUL inside keeps its three bytes.
  std::string bytes;
  bool valid;
  std::string escaped;
};

class Utf8Text : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Text, IsCheckedAndEscapedByteForByte) {
  EXPECT_EQ(engine::isValidUtf8(GetParam().bytes), GetParam().valid);
  EXPECT_EQ(engine::escapeInvalidUtf8(GetParam().bytes), GetParam().escaped);
}

// C0 AF would decode to a slash in too many bytes, ED A0 80 to the surrogate U+D800, and F4 90 80
// 80 to U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Text,
    ::testing::Values(Utf8Case{"ascii", "UnlockedPlayer0", true, "UnlockedPlayer0"},
                      Utf8Case{"empty", "", true, ""},
                      Utf8Case{"two_three_and_four_bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82", true,
                               "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82"},
                      Utf8Case{"lone_high_byte", "Bad\xFF", false, "Bad\\xFF"},
                      Utf8Case{"stray_continuation", "\x80x", false, "\\x80x"},
                      Utf8Case{"overlong_slash", "\xC0\xAF", false, "\\xC0\\xAF"},
                      Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", false, "\\xE0\\x80\\xAF"},
                      Utf8Case{"surrogate", "\xED\xA0\x80", false, "\\xED\\xA0\\x80"},
                      Utf8Case{"past_the_last_code_point", "\xF4\x90\x80\x80", false, "\\xF4\\x90\\x80\\x80"},
                      Utf8Case{"cut_short_at_the_end", "ok\xE2\x82", false, "ok\\xE2\\x82"},
                      Utf8Case{"nul_is_text", std::string("a\0b", 3), true, std::string("a\0b", 3)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DumpText, AStringThatIsNotUtf8IsReplacedInsteadOfAborting) {
  nlohmann::json dump;
  dump["store"]["Bad\xFF"] = "1";
  std::string text;
  ASSERT_NO_THROW(text = engine::dumpText(dump));
  // These three bytes are U+FFFD, the replacement character. By default the JSON library throws
  // when it dumps invalid UTF-8.
  EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos) << text;
}

}  // namespace
