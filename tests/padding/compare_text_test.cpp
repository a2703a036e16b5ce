#include "padding/compare_text.h"

#include <gtest/gtest.h>

namespace {

struct CompareCase {
  const char16_t* first;
  const char16_t* second;
  UINTN count;
  int sign;  // -1, 0 or 1
};

TEST(CompareTextN, AnyCount_ComparesAtMostThatManyCharacters) {
  const CompareCase cases[] = {
      {u"PciRoot(0x0)/Pci(0x1,0x0)", u"PciRoot(0x0)", 12, 0},
      {u"PciRoot(0x1)/Pci(0x1C,0x4)", u"PciRoot(0x0)", 12, 1},
      {u"PcieRoot(0x0)/Pci(0x1,0x0)", u"PciRoot(0x0)", 12, 1},  // 'e' > 'R'
      {u"", u"PciRoot(0x0)", 12, -1},
      {u"PciRoot(0x", u"PciRoot(0x0)", 12, -1},   // shorter text ends first
      {u"PciRoot(0x0)", u"PciRoot(0x0)", 40, 0},  // equal and shorter than count
      {u"abc", u"abd", 2, 0},
      {u"abc", u"abd", 3, -1},
      {u"abc", u"xyz", 0, 0},
      {u"", u"", 1, 0},
  };
  for (const CompareCase& c : cases) {
    INTN result = CompareTextN(c.first, c.second, c.count);
    int sign = result < 0 ? -1 : (result > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.sign) << std::u16string(c.first).size() << " chars, count " << c.count;
  }
}

// The difference is taken between unsigned 16-bit characters, so a
// character above 0x7FFF compares greater, not negative.
TEST(CompareTextN, DifferingCharacters_GiveTheDifferenceOfTheirUnsignedValues) {
  EXPECT_EQ(CompareTextN(u"\xFFFF", u"A", 1), 0xFFFF - 0x41);
  EXPECT_EQ(CompareTextN(u"A", u"C", 5), -2);
}

}  // namespace
