// The engine's small public helpers: FillCharacters and the capped lengths.
#include <memory>

#include "tests/print/format_test_support.h"

namespace {

struct FillCase {
  const char* name;
  INTN count;
  UINTN bytesPerCharacter;
  UINTN room;  // bytes before the end
  std::vector<UINT8> expected;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, WritesCountCharactersBeforeTheEnd) {
  const FillCase& c = GetParam();
  std::vector<UINT8> buffer(8, 0xEE);
  UINT8* next = FillCharacters(buffer.data(), buffer.data() + c.room, c.count, u'\u2641',
                               c.bytesPerCharacter);
  EXPECT_EQ(next, buffer.data() + c.expected.size());
  std::vector<UINT8> expected = c.expected;
  expected.resize(buffer.size(), 0xEE);
  EXPECT_EQ(buffer, expected);
}

const FillCase kFills[] = {
    {"Zero", 0, 1, 8, {}},
    {"Negative", -3, 2, 8, {}},
    {"EightBitKeepsLowByte", 3, 1, 8, {0x41, 0x41, 0x41}},
    {"SixteenBitLowByteFirst", 2, 2, 8, {0x41, 0x26, 0x41, 0x26}},
    {"StopsBeforeEnd", 5, 1, 2, {0x41, 0x41}},
    {"StopsBeforeEndSixteenBit", 5, 2, 4, {0x41, 0x26, 0x41, 0x26}},
    // An end inside a 16-bit character: that character is not begun.
    {"EndInsideSixteenBitCharacter", 5, 2, 5, {0x41, 0x26, 0x41, 0x26}},
    {"EndInsideFirstSixteenBitCharacter", 1, 2, 1, {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, Fill, ::testing::ValuesIn(kFills));

TEST(LengthCapped, ShortTexts) {
  EXPECT_EQ(WideLengthCapped(nullptr), 0u);
  EXPECT_EQ(NarrowLengthCapped(nullptr), 0u);
  EXPECT_EQ(WideLengthCapped(u""), 0u);
  EXPECT_EQ(NarrowLengthCapped(""), 0u);
  EXPECT_EQ(WideLengthCapped(u"abc"), 3u);
  EXPECT_EQ(NarrowLengthCapped("abc"), 3u);
}

// Exactly the cap is a length; anything longer is cap + 1, found without
// reading past character 1,000,001 (the texts below have no terminator
// there, so a longer walk reads outside them).
TEST(LengthCapped, AtAndPastTheCap) {
  const UINTN past = kMaximumTextLength + 1;
  std::unique_ptr<CHAR8[]> narrow(new CHAR8[past]);
  std::fill(narrow.get(), narrow.get() + past, 'x');
  EXPECT_EQ(NarrowLengthCapped(narrow.get()), past);
  narrow[kMaximumTextLength] = 0;
  EXPECT_EQ(NarrowLengthCapped(narrow.get()), kMaximumTextLength);

  std::unique_ptr<CHAR16[]> wide(new CHAR16[past]);
  std::fill(wide.get(), wide.get() + past, u'x');
  EXPECT_EQ(WideLengthCapped(wide.get()), past);
  wide[kMaximumTextLength] = 0;
  EXPECT_EQ(WideLengthCapped(wide.get()), kMaximumTextLength);
}

}  // namespace
