// Outside text as the tools show it: one line, every byte visible.
#include "tools/text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both expected strings belong to the same input. The bare form leaves quotes and backslashes as
// they are; the quoted form adds the outer quotes and escapes those two as well.
struct EscapeCase {
  const char* name;
  // Holds a std::string so that a case can contain a NUL: DeleteAndNul passes the length 4, as a
  // plain literal would end at the NUL.
  std::string text;
  std::string controls;  // EscapeControls
  std::string quoted;    // QuotedText
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw contents.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class ShownTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ShownTextTest, EscapesWhatWouldNotShowAndKeepsTheRest) {
  EXPECT_EQ(EscapeControls(GetParam().text), GetParam().controls);
  EXPECT_EQ(QuotedText(GetParam().text), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTextTest,
    ::testing::Values(EscapeCase{"Plain", "slot 1 (remainder)", "slot 1 (remainder)",
                                 "\"slot 1 (remainder)\""},
                      EscapeCase{"QuoteAndBackslash", "a\"b\\c", "a\"b\\c", "\"a\\\"b\\\\c\""},
                      EscapeCase{"LineBreaks", "a\nb\r\tc", "a\\nb\\r\\tc", "\"a\\nb\\r\\tc\""},
                      EscapeCase{"TerminalEscape", "\x1B[31mred\x07", "\\u001B[31mred\\u0007",
                                 "\"\\u001B[31mred\\u0007\""},
                      EscapeCase{"DeleteAndNul", std::string("a\x7F\0b", 4), "a\\u007F\\u0000b",
                                 "\"a\\u007F\\u0000b\""},
                      // U+00E9 stays; U+009B (the one-character CSI) and U+202E (right-to-left
                      // override) do not show as themselves.
                      EscapeCase{"Unicode", "\xC3\xA9\xC2\x9B\xE2\x80\xAE",
                                 "\xC3\xA9\\u009B\\u202E", "\"\xC3\xA9\\u009B\\u202E\""},
                      EscapeCase{"StrayBytes", "a\xFF\xC3", "a\\xFF\\xC3", "\"a\\xFF\\xC3\""},
                      EscapeCase{"OverlongAndSurrogate", "\xC0\xAF\xED\xA0\x80",
                                 "\\xC0\\xAF\\xED\\xA0\\x80", "\"\\xC0\\xAF\\xED\\xA0\\x80\""}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

// An inner space keeps the argument plain; a leading space, an empty argument or a non-ASCII
// letter brings the quotes.
TEST(ShownArgument, PlainWhenPrintableElseQuoted) {
  EXPECT_EQ(ShownArgument("examples/x.json"), "examples/x.json");
  EXPECT_EQ(ShownArgument("my board.json"), "my board.json");
  EXPECT_EQ(ShownArgument(""), "\"\"");
  EXPECT_EQ(ShownArgument(" x"), "\" x\"");
  EXPECT_EQ(ShownArgument("a\nb"), "\"a\\nb\"");
  EXPECT_EQ(ShownArgument("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
}

}  // namespace
