// The engine's contract with its caller's buffer: the entry checks, the
// terminator, truncation, counting, and the width of each character.
#include <cstring>

#include "tests/print/format_test_support.h"

namespace {

using namespace print_test;

constexpr char kSentinel = '#';
constexpr char16_t kWideSentinel = u'#';

struct EntryCase {
  const char* name;
  bool withBuffer;
  UINTN size;
  UINTN flags;
  bool withFormat;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryCheck : public ::testing::TestWithParam<EntryCase> {};

// Each rejected call returns 0 and leaves every character of the buffer as
// it was.
TEST_P(EntryCheck, ReturnsZeroAndWritesNothing) {
  const EntryCase& c = GetParam();
  std::vector<CHAR8> buffer(16, kSentinel);
  const char* format = c.withFormat ? "abc" : nullptr;
  EXPECT_EQ(FormatWithFlags(c.withBuffer ? buffer.data() : nullptr, c.size, c.flags, format), 0u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(16, kSentinel));
}

const EntryCase kRejected[] = {
    {"NullBufferWithSize", false, 8, 0, true},
    {"NullFormatWithSize", true, 8, 0, false},
    {"NullFormatCounting", false, 0, kCountOnly, false},
    {"SizeAboveMaximum", true, kMaximumTextLength + 1, 0, true},
    {"SizeAboveMaximumCounting", false, kMaximumTextLength + 1, kCountOnly, true},
    {"ZeroSizeWriting", true, 0, 0, true},
    {"ZeroSizeNullEverything", false, 0, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Rejected, EntryCheck, ::testing::ValuesIn(kRejected));

TEST(EntryCheck, FormatLongerThanMaximumIsRejected) {
  std::string format(kMaximumTextLength + 1, 'x');
  std::vector<CHAR8> buffer(8, kSentinel);
  EXPECT_EQ(FormatWithFlags(buffer.data(), buffer.size(), 0, format.c_str()), 0u);
  EXPECT_EQ(buffer[0], kSentinel);
  EXPECT_EQ(FormatWithFlags(nullptr, 0, kCountOnly, format.c_str()), 0u);
  std::u16string wide(kMaximumTextLength + 1, u'x');
  EXPECT_EQ(FormatWithFlags(nullptr, 0, kSixteenBit | kCountOnly, wide.c_str()), 0u);
}

TEST(EntryCheck, LargestSizeAndFormatAreAccepted) {
  std::string format(kMaximumTextLength, 'x');
  EXPECT_EQ(FormatWithFlags(nullptr, 0, kCountOnly, format.c_str()), kMaximumTextLength);
  std::vector<CHAR8> buffer(kMaximumTextLength, kSentinel);
  EXPECT_EQ(FormatWithFlags(buffer.data(), kMaximumTextLength, 0, format.c_str()),
            kMaximumTextLength - 1);
  EXPECT_EQ(buffer.back(), '\0');
}

// Counting answers with the whole text's length and writes nothing, with or
// without a buffer.
TEST(Counting, IgnoresAnyBuffer) {
  std::vector<CHAR16> buffer(4, kWideSentinel);
  EXPECT_EQ(
      FormatWithFlags(buffer.data(), buffer.size(), kSixteenBit | kCountOnly, u"abcdef%d", 12345),
      11u);
  EXPECT_EQ(FormatWithFlags(buffer.data(), 0, kSixteenBit | kCountOnly, u"abcdef"), 6u);
  EXPECT_EQ(std::u16string(buffer.begin(), buffer.end()), std::u16string(4, kWideSentinel));
}

// Widths beyond what 64 bits count keep the count at its largest value, never
// a small wrapped number a caller would size a buffer by.
TEST(Counting, SaturatesInsteadOfWrapping) {
  const UINTN largest = ~static_cast<UINTN>(0);
  EXPECT_EQ(FormatWithFlags(nullptr, 0, kCountOnly, "ab%*d", largest, 7), largest);
  EXPECT_EQ(
      FormatWithFlags(nullptr, 0, kCountOnly, "%*d%*d", largest / 2 + 1, 1, largest / 2 + 1, 2),
      largest);
}

// A width or precision written with more digits than 64 bits hold reads as
// the largest value instead of wrapping to a small one, so the count stays
// at its largest value and the writing fills the buffer.
TEST(Counting, DigitStringsPastSixtyFourBitsSaturate) {
  const UINTN largest = ~static_cast<UINTN>(0);
  for (const char* format : {"%99999999999999999999d", "%.99999999999999999999d",
                             "%18446744073709551616d", "%18446744073709551615d"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(FormatWithFlags(nullptr, 0, kCountOnly, format, 1), largest);
    std::vector<CHAR8> buffer(64, kSentinel);
    EXPECT_EQ(FormatWithFlags(buffer.data(), buffer.size(), 0, format, 1), 63u);
  }
  // One digit fewer than the largest value is still read exactly.
  EXPECT_EQ(FormatWithFlags(nullptr, 0, kCountOnly, "%1844674407370955161d", 1),
            1844674407370955161u);
}

// Only the three caller flags mean anything; any other bit is ignored.
TEST(CallerFlags, OtherBitsAreIgnored) {
  CHAR8 buffer[8];
  EXPECT_EQ(FormatWithFlags(buffer, 8, ~(kWideOutput | kWideFormat | kCountOnly), "%d|", 42), 3u);
  EXPECT_EQ(std::string(buffer), "42|");
}

struct TruncationCase {
  const char* format;
  std::vector<UINT64> slots;
  UINTN size;  // characters, terminator included
  const char* expected;
};

void PrintTo(const TruncationCase& c, std::ostream* os) {
  *os << '"' << c.format << "\" into " << c.size;
}

// A buffer too small keeps what fits before the terminator, returns that
// length and touches nothing past the given size; counting still gives the
// whole length.
class Truncation : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(Truncation, EightBit) {
  const TruncationCase& c = GetParam();
  const FormatArgumentList arguments{c.slots.data(), c.slots.size()};
  std::vector<CHAR8> buffer(c.size + 4, kSentinel);
  const UINTN written = FormatWithArguments(buffer.data(), c.size, 0, c.format, arguments);
  EXPECT_EQ(std::string(buffer.data()), c.expected);
  EXPECT_EQ(written, std::strlen(c.expected));
  EXPECT_EQ(std::string(buffer.begin() + c.size, buffer.end()), std::string(4, kSentinel));
  EXPECT_GT(FormatWithArguments(nullptr, 0, kCountOnly, c.format, arguments), written);
}

TEST_P(Truncation, SixteenBit) {
  const TruncationCase& c = GetParam();
  const FormatArgumentList arguments{c.slots.data(), c.slots.size()};
  const std::u16string format = Wide(c.format);
  std::vector<CHAR16> buffer(c.size + 4, kWideSentinel);
  const UINTN written =
      FormatWithArguments(buffer.data(), c.size, kSixteenBit, format.c_str(), arguments);
  EXPECT_EQ(std::u16string(buffer.data()), Wide(c.expected));
  EXPECT_EQ(written, std::strlen(c.expected));
  EXPECT_EQ(std::u16string(buffer.begin() + c.size, buffer.end()),
            std::u16string(4, kWideSentinel));
}

const TruncationCase kTruncations[] = {
    {"abcdef", {}, 4, "abc"},
    {"abcdef", {}, 1, ""},
    {"ab%d", {123456}, 5, "ab12"},
    {"%10d", {1}, 4, "   "},
    {"%-10d|", {1}, 4, "1  "},
    {"%05d", {Signed(-1)}, 3, "-0"},
    {"x\n", {}, 3, "x\r"},
    {"%g", {0}, 6, "<null"},
    {"%,d", {1234567}, 4, "1,2"},
    // A string with no flag is copied in one pass that stops where the
    // buffer is full: of the same width as the output and of the other.
    {"x%a", {format_slots::ToSlot("abcdef")}, 4, "xab"},
    {"x%s", {format_slots::ToSlot(u"abcdef")}, 5, "xabc"},
};
INSTANTIATE_TEST_SUITE_P(TooSmall, Truncation, ::testing::ValuesIn(kTruncations));

// FormatWide takes its size in bytes: an odd byte leaves no half character.
TEST(FormatWide, HalvesTheByteSize) {
  std::vector<CHAR16> buffer(8, kWideSentinel);
  EXPECT_EQ(FormatWide(buffer.data(), 9, u"abcdefgh"), 3u);
  EXPECT_EQ(std::u16string(buffer.data()), u"abc");
  EXPECT_EQ(buffer[4], kWideSentinel);
  EXPECT_EQ(FormatWide(buffer.data(), 16, u"%s=%X", u"Id", 0xBEEFu), 7u);
  EXPECT_EQ(std::u16string(buffer.data()), u"Id=BEEF");
}

// 8-bit output keeps the low byte of a 16-bit character; 16-bit output gives
// 8-bit characters a zero high byte (never a sign-extended one).
TEST(CharacterWidth, EightBitOutputKeepsLowByte) {
  CHAR8 buffer[16];
  EXPECT_EQ(FormatWithFlags(buffer, 16, kWideFormat, u"\u263A%c%s", u'\u2601', u"\u2602z"), 4u);
  EXPECT_EQ(std::string(buffer), "\x3A\x01\x02z");
}

TEST(CharacterWidth, SixteenBitOutputOfEightBitText) {
  CHAR16 buffer[16];
  EXPECT_EQ(FormatWithFlags(buffer, 16, kWideOutput, "\xE9%a%c", "\xFC", u'\u263A'), 3u);
  EXPECT_EQ(std::u16string(buffer), u"\u00E9\u00FC\u263A");
}

// Strings inside packed records sit at any address; a 16-bit string at an odd
// one reads the same.
TEST(CharacterWidth, UnalignedSixteenBitString) {
  alignas(2) const UINT8 record[] = {0xFF, 'o', 0, 'k', 0, 0, 0};
  CHAR16 buffer[8];
  EXPECT_EQ(FormatWithFlags(buffer, 8, kSixteenBit, u"[%s]", record + 1), 4u);
  EXPECT_EQ(std::u16string(buffer), u"[ok]");
}

// A 16-bit format at an odd address is measured and read byte by byte (the
// sanitizer build reports any misaligned 16-bit load).
TEST(CharacterWidth, UnalignedSixteenBitFormat) {
  const char16_t format[] = u"Pci(0x%x)\n";
  alignas(2) UINT8 bytes[sizeof(format) + 1] = {0xFF};
  std::memcpy(bytes + 1, format, sizeof(format));
  CHAR16 buffer[16];
  EXPECT_EQ(FormatWithFlags(buffer, 16, kSixteenBit, bytes + 1, 0x1Cu), 11u);
  EXPECT_EQ(std::u16string(buffer), u"Pci(0x1C)\r\n");
  EXPECT_EQ(FormatWithFlags(nullptr, 0, kSixteenBit | kCountOnly, bytes + 1, 0x1Cu), 11u);
}

}  // namespace
