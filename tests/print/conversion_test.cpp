// The format language, row by row: every row is formatted with 16-bit format
// and output and again with 8-bit format and output, and each run also checks
// that counting gives exactly the written length.
#include <cstdint>

#include "include/efi_status.h"
#include "include/efi_time.h"
#include "tests/print/format_test_support.h"

namespace {

using namespace print_test;

// The tables below keep the addresses of these objects as slot values, so the objects need static
// storage: the tests read them long after the tables are built.
const char16_t kWideAbcd[] = u"abcd";
const char kNarrowAbcd[] = "abcd";
const char16_t kWideEmpty[] = u"";
const EFI_GUID kPcAnsiGuid = {
    0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
// Year, month, day, hour, minute, second. The 30 seconds never appear in the expected text.
const EFI_TIME kMarchSeventh = {2024, 3, 7, 9, 5, 30, 0, 0, 0, 0, 0};

// One row of a table. Each slot is a 64-bit argument, and a star width or precision takes a slot
// of its own ahead of the value.
struct FormatCase {
  const char* format;
  std::vector<UINT64> slots;
  const char* expected;
};

// GoogleTest finds this by argument lookup and names a failing row by its format instead of
// dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.format << '"'; }

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

// Wide converts the format and the expected text, so one row serves both runs. Slots stay as they
// are: %s reads 16-bit text and %a 8-bit text whatever the output width.
TEST_P(FormatTable, SixteenBitFormatAndOutput) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatSixteen(Wide(c.format), c.slots), Wide(c.expected));
}

TEST_P(FormatTable, EightBitFormatAndOutput) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatEight(c.format, c.slots), c.expected);
}

// Without l or L only the low 32 bits count, so 0x100000005 prints 5 and 0xFFFFFFFF prints -1.
// Width includes the sign but precision counts digits only: %6.3d of -7 makes 007, adds the sign,
// then two blanks. A minus flag cancels zero filling, and plus wins over blank.
const FormatCase kSignedDecimal[] = {
    {"%d", {Signed(-42)}, "-42"},
    {"%5d", {Signed(-42)}, "  -42"},
    {"%05d", {Signed(-42)}, "-0042"},
    {"%-5d|", {Signed(-42)}, "-42  |"},
    {"%-05d|", {42}, "42   |"},
    {"%d", {0}, "0"},
    {"%.0d", {0}, ""},
    {"%+.0d", {0}, "+"},
    {"%5.0d|", {0}, "     |"},
    {"%.3d", {7}, "007"},
    {"%+.3d", {7}, "+007"},
    {"%6.3d", {Signed(-7)}, "  -007"},
    {"%-6.3d|", {7}, "007   |"},
    {"%+05d", {42}, "+0042"},
    {"%+d %+d", {5, Signed(-5)}, "+5 -5"},
    {"% d|% d", {5, Signed(-5)}, " 5|-5"},
    {"%+ d", {5}, "+5"},
    {"%d", {0x100000005ULL}, "5"},
    {"%d", {0xFFFFFFFFULL}, "-1"},
    {"%d", {Signed(INT32_MIN)}, "-2147483648"},
    {"%ld", {Signed(-1)}, "-1"},
    {"%Ld", {Signed(INT64_MIN)}, "-9223372036854775808"},
    {"%ld", {Signed(INT64_MAX)}, "9223372036854775807"},
    {"%d", {1234567890}, "1234567890"},
    {"%20d|", {1}, "                   1|"},
};
// A row added to the array runs in both widths without further changes.
INSTANTIATE_TEST_SUITE_P(SignedDecimal, FormatTable, ::testing::ValuesIn(kSignedDecimal));

// A slot holding -1 is cut to 32 bits unless l is given. The plus flag is ignored here, but the
// blank flag still adds its blank.
const FormatCase kUnsignedDecimal[] = {
    {"%u", {0xFFFFFFFFULL}, "4294967295"},
    {"%u", {Signed(-1)}, "4294967295"},
    {"%lu", {Signed(-1)}, "18446744073709551615"},
    {"%+u", {5}, "5"},
    {"% u", {5}, " 5"},
    {"%03u", {7}, "007"},
    {"%u", {100}, "100"},
};
INSTANTIATE_TEST_SUITE_P(UnsignedDecimal, FormatTable, ::testing::ValuesIn(kUnsignedDecimal));

const FormatCase kThousands[] = {
    {"%,d", {1234567}, "1,234,567"},
    {"%,d", {Signed(-1234567)}, "-1,234,567"},
    {"%,d", {123}, "123"},
    {"%,d", {1000}, "1,000"},
    {"%,d", {0}, "0"},
    {"%,.0d", {0}, "0"},
    {"%,lu", {Signed(-1)}, "18,446,744,073,709,551,615"},
    {"%,010d", {1234}, "     1,234"},
    {"%,.6d", {12}, "12"},
    {"%+,d", {1000}, "+1,000"},
    {"%,x", {0x12345}, "12345"},
};
INSTANTIATE_TEST_SUITE_P(Thousands, FormatTable, ::testing::ValuesIn(kThousands));

// Both cases print capital digits; they differ in padding. %X fills its width with zeros and %x
// with blanks, unless a minus flag or a precision is given to %X: %8.3X of 0x1F gives 01F after
// five blanks. %p reads all 64 bits, fills with zeros and ignores the plus and blank flags.
const FormatCase kHexadecimal[] = {
    {"%x", {255}, "FF"},
    {"%X", {0xabcdef}, "ABCDEF"},
    {"%04x", {0x1F}, "001F"},
    {"%8X", {0x1F}, "0000001F"},
    {"%8x", {0x1F}, "      1F"},
    {"%X", {0x1F}, "1F"},
    {"%-8X|", {0x1F}, "1F      |"},
    {"%8.3X", {0x1F}, "     01F"},
    {"%x", {Signed(-1)}, "FFFFFFFF"},
    {"%lx", {Signed(-1)}, "FFFFFFFFFFFFFFFF"},
    {"%LX", {0x123456789AULL}, "123456789A"},
    {"%x", {0x123456789AULL}, "3456789A"},
    {"%x", {0}, "0"},
    {"%.0x", {0}, ""},
    {"%+x", {255}, "+FF"},
    {"%p", {0x123456789AULL}, "123456789A"},
    {"%16p", {0x1234}, "0000000000001234"},
    {"%+p|% p", {0x10, 0x10}, "10|10"},
    {"Pci(0x%X,0x%X)", {0x1C, 4}, "Pci(0x1C,0x4)"},
};
INSTANTIATE_TEST_SUITE_P(Hexadecimal, FormatTable, ::testing::ValuesIn(kHexadecimal));

// Slots are used in the order width, precision, value: {6, 3, 5} prints 005 after three blanks.
const FormatCase kStarArguments[] = {
    {"%*d", {5, 42}, "   42"},      {"%.*d", {4, 42}, "0042"},  {"%-*d|", {4, 7}, "7   |"},
    {"%*.*d", {6, 3, 5}, "   005"}, {"%0*X", {4, 0xA}, "000A"},
};
INSTANTIATE_TEST_SUITE_P(StarArguments, FormatTable, ::testing::ValuesIn(kStarArguments));

// Width never cuts a text, precision does, and the cut comes before the padding: %8.2s keeps ab
// and adds six blanks. The text that stands in for a null pointer is cut the same way.
const FormatCase kStrings[] = {
    {"%s", {Slot(kWideAbcd)}, "abcd"},
    {"%S", {Slot(kWideAbcd)}, "abcd"},
    {"%a", {Slot(kNarrowAbcd)}, "abcd"},
    {"%s|%S|%a", {0, 0, 0}, "<null string>|<null string>|<null string>"},
    {"%s|", {Slot(kWideEmpty)}, "|"},
    {"%2s", {Slot(kWideAbcd)}, "abcd"},
    {"%6s|", {Slot(kWideAbcd)}, "  abcd|"},
    {"%-6a|", {Slot(kNarrowAbcd)}, "abcd  |"},
    {"%.2s", {Slot(kWideAbcd)}, "ab"},
    {"%.0a|", {Slot(kNarrowAbcd)}, "|"},
    {"%.*a", {3, Slot(kNarrowAbcd)}, "abc"},
    {"%8.2s", {Slot(kWideAbcd)}, "      ab"},
    // A precision beyond the text pads it with leading blanks.
    {"%.6s", {Slot(kWideAbcd)}, "  abcd"},
    {"%.5a", {0}, "<null"},
};
INSTANTIATE_TEST_SUITE_P(Strings, FormatTable, ::testing::ValuesIn(kStrings));

// Only the low 16 bits of the slot are the character, so 0x10041 prints A.
const FormatCase kCharacters[] = {
    {"%c", {'A'}, "A"},
    {"%c", {0x10041}, "A"},
    {"%3c", {'A'}, "  A"},
    {"%-3c|", {'A'}, "A  |"},
};
INSTANTIATE_TEST_SUITE_P(Characters, FormatTable, ::testing::ValuesIn(kCharacters));

// Records are padded and cut like strings: the 36-character GUID gets four blanks in a width of
// 40, and precision 8 keeps its first group.
const FormatCase kRecords[] = {
    {"%g", {Slot(&kPcAnsiGuid)}, "E0C14753-F9BE-11D2-9A0C-0090273FC14D"},
    {"%g", {0}, "<null guid>"},
    {"%40g", {Slot(&kPcAnsiGuid)}, "    E0C14753-F9BE-11D2-9A0C-0090273FC14D"},
    {"%.8g", {Slot(&kPcAnsiGuid)}, "E0C14753"},
    {"%t", {Slot(&kMarchSeventh)}, "03/07/2024  09:05"},
    {"%t", {0}, "<null time>"},
    {"%-20t|", {Slot(&kMarchSeventh)}, "03/07/2024  09:05   |"},
};
INSTANTIATE_TEST_SUITE_P(Records, FormatTable, ::testing::ValuesIn(kRecords));

// A code without a name prints the low 32 bits as eight hex digits, which drops the error bit:
// error 34 gives 00000022. The name lookup uses the full value, so 0x100000002 is not taken for
// warning 2.
const FormatCase kStatusCodes[] = {
    {"%r", {EFI_SUCCESS}, "Success"},
    {"%r", {EFI_WARN_STALE_DATA}, "Warning Stale Data"},
    {"%r", {6}, "00000006"},
    {"%r", {EFI_LOAD_ERROR}, "Load Error"},
    {"%r", {EFI_INVALID_PARAMETER}, "Invalid Parameter"},
    {"%r", {EFI_MEDIA_CHANGED}, "Media changed"},
    {"%r", {EfiErrorCode(29)}, "Reserved (29)"},
    {"%r", {EFI_COMPROMISED_DATA}, "Compromised Data"},
    {"%r", {EfiErrorCode(34)}, "00000022"},
    {"%r", {kEfiErrorBit}, "00000000"},
    {"%r", {0x100000002ULL}, "00000002"},
    {"%12r|", {EFI_NOT_FOUND}, "   Not Found|"},
};
INSTANTIATE_TEST_SUITE_P(StatusCodes, FormatTable, ::testing::ValuesIn(kStatusCodes));

// An unknown conversion such as %i prints its own character. A line feed becomes CR LF, and a CR
// next to it on either side joins that pair instead of adding another; a lone CR stays. The pair
// counts as two characters, so %4\n adds two blanks.
const FormatCase kPlainText[] = {
    {"plain", {}, "plain"},
    {"", {}, ""},
    {"%%", {}, "%"},
    {"100%% sure", {}, "100% sure"},
    {"%i", {}, "i"},
    {"%5%", {}, "    %"},
    {"%-3%|", {}, "%  |"},
    {"abc%", {}, "abc"},
    {"ab%-l", {}, "ab"},
    // A width at the end of the format still pads the empty text.
    {"ab%3", {}, "ab   "},
    {"a\nb", {}, "a\r\nb"},
    {"a\n\rb", {}, "a\r\nb"},
    {"a\r\nb", {}, "a\r\nb"},
    {"a\rb", {}, "a\rb"},
    {"a\n\nb", {}, "a\r\n\r\nb"},
    {"a\r\rb", {}, "a\r\rb"},
    {"%\n|", {}, "\r\n|"},
    {"%\n\r|", {}, "\r\n|"},
    {"%\r|", {}, "\r|"},
    {"%\r\n|", {}, "\r\n|"},
    {"%4\n|", {}, "  \r\n|"},
    {"%d-%d", {1, 2}, "1-2"},
    // Conversions past the last argument read 0. A character 0 is an empty
    // text, which the default precision of 1 raises to one blank.
    {"%d %x %s %g %t|%c|", {}, "0 0 <null string> <null guid> <null time>| |"},
    {"%d %d", {7}, "7 0"},
};
INSTANTIATE_TEST_SUITE_P(PlainText, FormatTable, ::testing::ValuesIn(kPlainText));

}  // namespace
