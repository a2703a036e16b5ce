// Where the engine's number conversions mean what the C library's do (signed
// decimal with every flag, unsigned decimal and hexadecimal without signs,
// the engine's 'x' being upper case), both must give the same text for a
// sweep of values, in both character widths.
#include <cstdint>
#include <cstdio>

#include "tests/print/format_test_support.h"

namespace {

using namespace print_test;

// One conversion spelled for each side. The spellings differ where the length modifier or letter
// case does: the engine's "l" is matched with "ll", so that the library reads a full long long.
struct Agreement {
  const char* engine;
  const char* library;
};

// The "%.0d" pair covers the case where C prints no digits at all for the value 0. With "%022ld",
// INT64_MIN is 20 characters long, so two zeros go between its sign and its digits.
const Agreement kSignedFormats[] = {
    {"%d", "%d"},     {"%5d", "%5d"},        {"%-7d|", "%-7d|"},     {"%08d", "%08d"},
    {"%+d", "%+d"},   {"% d", "% d"},        {"%+06d", "%+06d"},     {"% 6d", "% 6d"},
    {"%.4d", "%.4d"}, {"%9.4d", "%9.4d"},    {"%-9.4d|", "%-9.4d|"}, {"%.0d", "%.0d"},
    {"%ld", "%lld"},  {"%+.3ld", "%+.3lld"}, {"%022ld", "%022lld"},
};

const Agreement kUnsignedFormats[] = {
    {"%u", "%u"},         {"%010u", "%010u"}, {"%-12u|", "%-12u|"}, {"%.7u", "%.7u"},
    {"%x", "%X"},         {"%08x", "%08X"},   {"%-9x|", "%-9X|"},   {"%.5x", "%.5X"},
    {"%12.5x", "%12.5X"}, {"%.0x", "%.0X"},   {"%lx", "%llX"},      {"%020lx", "%020llX"},
    {"%lu", "%llu"},
};

// 0xFFFFFFFF and 0x1FFFFFFFF share their low 32 bits, so they differ only under the long formats.
// The lowest 32-bit value is written as a subtraction because 0x80000000 is an unsigned literal,
// and negating it would stay positive.
const INT64 kValues[] = {0,          1,           -1,        7,          -7,
                         9,          10,          99,        100,        -100,
                         12345,      -12345,      65535,     0x7FFFFFFF, -0x7FFFFFFF - 1,
                         0xFFFFFFFF, 0x1FFFFFFFF, INT64_MAX, INT64_MIN,  -1234567890123LL};

bool IsLong(const char* format) { return std::string(format).find('l') != std::string::npos; }

// Picks the argument type from the library format, since snprintf needs one that fits the
// conversion. Without an "l" only the low 32 bits count: 0x1FFFFFFFF becomes -1 when signed and
// 4294967295 when not.
std::string Library(const char* format, INT64 value, bool isSigned) {
  char text[128];
  if (IsLong(format)) {
    std::snprintf(text, sizeof(text), format, static_cast<long long>(value));
  } else if (isSigned) {
    std::snprintf(text, sizeof(text), format, static_cast<int>(static_cast<INT32>(value)));
  } else {
    std::snprintf(text, sizeof(text), format, static_cast<unsigned>(static_cast<UINT32>(value)));
  }
  return text;
}

TEST(PrintfAgreement, SignedDecimal) {
  for (const Agreement& a : kSignedFormats) {
    for (INT64 value : kValues) {
      const std::string expected = Library(a.library, value, true);
      // The slot carries all 64 bits even for "%d", so a match also shows that the engine drops
      // the upper half there.
      EXPECT_EQ(FormatEight(a.engine, {Signed(value)}), expected) << a.engine << " " << value;
      EXPECT_EQ(FormatSixteen(Wide(a.engine), {Signed(value)}), Wide(expected))
          << a.engine << " " << value;
    }
  }
}

// Negative values go in too, and must come out as their two's complement: -1 is 4294967295 under
// "%u" and 18446744073709551615 under "%lu".
TEST(PrintfAgreement, UnsignedAndHexadecimal) {
  for (const Agreement& a : kUnsignedFormats) {
    for (INT64 value : kValues) {
      const std::string expected = Library(a.library, value, false);
      EXPECT_EQ(FormatEight(a.engine, {Signed(value)}), expected) << a.engine << " " << value;
      EXPECT_EQ(FormatSixteen(Wide(a.engine), {Signed(value)}), Wide(expected))
          << a.engine << " " << value;
    }
  }
}

}  // namespace
