// The tools' one hex formatter and reader: every form a caller documents,
// and the edges where a near-copy used to differ (width below the value's
// own, 64-bit values, blanks inside a byte).
#include "tools/text/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One call of HexText and the text it must give. The width is a minimum: 0xA at width 4 is padded
// to "000A", while 0xABCDE at width 2 keeps its five digits.
struct FormatCase {
  uint64_t value;
  int digits;
  HexPrefix prefix;
  HexCase letters;
  const char* text;
};

TEST(HexText, WritesEachCallersForm) {
  const FormatCase cases[] = {
      {0, 1, HexPrefix::ZeroX, HexCase::Upper, "0x0"},
      {0, 0, HexPrefix::None, HexCase::Upper, "0"},  // a value always shows a digit
      {0x7A84, 4, HexPrefix::ZeroX, HexCase::Upper, "0x7A84"},
      {0xA, 4, HexPrefix::ZeroX, HexCase::Upper, "0x000A"},
      {0x1C, 2, HexPrefix::None, HexCase::Upper, "1C"},
      {0xABCDE, 2, HexPrefix::None, HexCase::Upper, "ABCDE"},  // never cut
      {0xFF, 2, HexPrefix::None, HexCase::Lower, "ff"},
      {0x100, 2, HexPrefix::None, HexCase::Lower, "100"},
      {0x8000000000000022, 16, HexPrefix::None, HexCase::Upper, "8000000000000022"},
      {0x22, 16, HexPrefix::None, HexCase::Upper, "0000000000000022"},
      {~uint64_t{0}, 1, HexPrefix::ZeroX, HexCase::Lower, "0xffffffffffffffff"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(HexText(c.value, c.digits, c.prefix, c.letters), c.text) << c.text;
  }
  EXPECT_EQ(HexText(0x3F), "0x3F");  // the defaults: "0x", as few digits as needed
}

// The separator stands between bytes, so four bytes carry three of them and one byte carries none.
// A count of 0 must give an empty text, the case where counting separators as one less than the
// bytes would wrap around.
TEST(HexBytesText, SeparatesBytesButNeitherEnd) {
  const uint8_t bytes[] = {0x02, 0x01, 0x0C, 0xAB};
  EXPECT_EQ(HexBytesText(bytes, 4), "02010CAB");
  EXPECT_EQ(HexBytesText(bytes, 4, " "), "02 01 0C AB");
  EXPECT_EQ(HexBytesText(bytes, 4, " ", HexCase::Lower), "02 01 0c ab");
  EXPECT_EQ(HexBytesText(bytes, 1, " "), "02");
  EXPECT_EQ(HexBytesText(bytes, 0, " "), "");
}

TEST(HexDigitValue, TakesBothCasesAndNothingElse) {
  const std::string digits = "0123456789abcdefABCDEF";
  const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                        11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  // The two tables are paired by index, so they must keep the same length and order: 'a' at index
  // 10 and 'A' at index 16 both stand beside the value 10.
  for (size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(HexDigitValue(digits[i]), values[i]);
  // The explicit length keeps the NUL inside the literal, where a plain conversion would stop; 12
  // covers the eleven characters written and the terminator. '/', ':', '@' and '`' are the direct
  // neighbours of the digit and letter ranges, and 'g' and 'G' follow their ends. \xFF is negative
  // where char is signed, so it must not be used as a table index as it is.
  for (char c : std::string("gG/:@`x -\0\xFF", 12)) EXPECT_EQ(HexDigitValue(c), -1) << int(c);
}

struct DigitsCase {
  const char* text;
  // Where the read starts; it may lie past the end, as 9 does in a text of seven characters, and
  // must then fail without touching the text.
  size_t at;
  size_t digits;
  bool ok;
  uint64_t value;  // when ok
};

TEST(ReadHexDigits, ReadsExactlyTheCountAndMovesOnlyOnSuccess) {
  // The count itself is judged, not the value it would give: 17 digits are refused although they
  // spell just 1, and a count of 0 is refused rather than read as zero.
  const DigitsCase cases[] = {
      {"00:1c.4", 0, 2, true, 0x00},
      {"00:1c.4", 3, 2, true, 0x1C},
      {"00:1c.4", 6, 1, true, 0x4},
      {"00:1c.4", 6, 2, false, 0},  // one character left
      {"00:1c.4", 7, 1, false, 0},  // at the end
      {"00:1c.4", 9, 1, false, 0},  // past the end
      {"00:1c.4", 1, 2, false, 0},  // ':' is no digit
      {"ffffffffffffffff", 0, 16, true, ~uint64_t{0}},
      {"00000000000000001", 0, 17, false, 0},  // more than 64 bits
      {"12", 0, 0, false, 0},
  };
  for (const DigitsCase& c : cases) {
    size_t at = c.at;
    // A marker that no row expects, so a failed read that still wrote its output would show. The
    // position is held to the same rule: two digits from 3 leave it at 5, a failure leaves it
    // where it was.
    uint64_t value = 0x5A5A;
    EXPECT_EQ(ReadHexDigits(c.text, &at, c.digits, &value), c.ok) << c.text << " at " << c.at;
    EXPECT_EQ(at, c.ok ? c.at + c.digits : c.at) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 0x5A5A) << c.text;
  }
}

TEST(ParseHexNumber, TakesZeroXAndOneToSixteenDigits) {
  const std::pair<const char*, uint64_t> good[] = {{"0x0", 0},
                                                   {"0X7a84", 0x7A84},
                                                   {"0x0000000000007A84", 0x7A84},
                                                   {"0xFFFFFFFFFFFFFFFF", ~uint64_t{0}}};
  for (const auto& [text, expected] : good) {
    uint64_t value = 0;
    EXPECT_TRUE(ParseHexNumber(text, &value)) << text;
    EXPECT_EQ(value, expected) << text;
  }
  // Signs and surrounding blanks, which the strtoull family accepts, are refused here, as is a
  // number of 17 digits, which no longer fits 64 bits.
  for (const char* text : {"", "0", "0x", "x12", "12", "0x-12", "0x+1", " 0x1", "0x1 ", "0x7A 84",
                           "0x1G", "0x12345678901234567"}) {
    uint64_t value = 7;
    EXPECT_FALSE(ParseHexNumber(text, &value)) << text;
    EXPECT_EQ(value, 7u) << text;
  }
}

struct BytesCase {
  const char* name;
  std::string text;
  const char* blanks;
  HexBytesFault::Kind kind;
  size_t character;            // of the fault
  std::vector<uint8_t> bytes;  // read before the fault, or all
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class ReadHexBytesTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ReadHexBytesTest, ReadsPairsAndSaysWhereItStopped) {
  const BytesCase& c = GetParam();
  std::vector<uint8_t> bytes;
  HexBytesFault fault = ReadHexBytes(c.text, c.blanks, &bytes);
  EXPECT_EQ(fault.kind, c.kind);
  // A position is compared just for the two kinds that point at a character; the 0 in the other
  // rows is a filler.
  if (c.kind == HexBytesFault::Kind::NotHexDigit ||
      c.kind == HexBytesFault::Kind::BlankInsideByte) {
    EXPECT_EQ(fault.character, c.character);
  }
  // Bytes completed before the fault stay in the output: "7FFF040" ends with an odd digit, yet
  // leaves 7F, FF and 04.
  EXPECT_EQ(bytes, c.bytes);
}

using Kind = HexBytesFault::Kind;

// A lone digit is reported by what follows it: at the end of the text it is OddDigits, before a
// blank it is BlankInsideByte at that blank, so "7F 0 " stops at character 4. The literal with the
// NUL is written in two pieces because "\02" would be read as one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadHexBytesTest,
    ::testing::Values(
        BytesCase{"Empty", "", " ", Kind::None, 0, {}},
        BytesCase{"OnlyBlanks", "  ", " ", Kind::None, 0, {}},
        BytesCase{"Packed", "7FFF0400", " ", Kind::None, 0, {0x7F, 0xFF, 0x04, 0x00}},
        BytesCase{"BlanksAroundPairs", " 7f  ff ", " ", Kind::None, 0, {0x7F, 0xFF}},
        BytesCase{"TabIsABlankOnlyWhenGiven", "01\t02", " \t", Kind::None, 0, {0x01, 0x02}},
        BytesCase{"TabNotGiven", "01\t02", " ", Kind::NotHexDigit, 2, {0x01}},
        BytesCase{"NotHex", "7FFG0400", " ", Kind::NotHexDigit, 3, {0x7F}},
        BytesCase{"NulInside",
                  std::string("01\0"
                              "2",
                              4),
                  " ",
                  Kind::NotHexDigit,
                  2,
                  {0x01}},
        BytesCase{"BlankSplitsAByte", "7F F F0400", " ", Kind::BlankInsideByte, 4, {0x7F}},
        BytesCase{"OddDigits", "7FFF040", " ", Kind::OddDigits, 0, {0x7F, 0xFF, 0x04}},
        BytesCase{"OddBeforeTrailingBlank", "7F 0 ", " ", Kind::BlankInsideByte, 4, {0x7F}}));

}  // namespace
