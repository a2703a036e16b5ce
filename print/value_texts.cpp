#include "print/value_texts.h"

#include "include/byte_access.h"
#include "include/efi_time.h"
#include "print/number_digits.h"
#include "print/status_text.h"

namespace print_engine {
namespace {

const CHAR8 kNullGuid[] = "<null guid>";
const CHAR8 kNullTime[] = "<null time>";

// The stored byte behind each pair of digits of the registry form, in text
// order: Data1, Data2 and Data3 are little-endian, Data4 is shown as stored.
constexpr UINT8 kGuidTextBytes[sizeof(EFI_GUID)] = {3, 2, 1,  0,  5,  4,  7,  6,
                                                    8, 9, 10, 11, 12, 13, 14, 15};
// Bit n set: a '-' goes before the pair of digits n.
constexpr UINT32 kGuidDashBefore = (1u << 4) | (1u << 6) | (1u << 8) | (1u << 10);

struct TimeField {
  UINT8 Offset;
  UINT8 Bytes;   // 1 or 2, little-endian
  UINT8 Digits;  // at least this many, zero-filled
  CHAR8 After[3];
};

constexpr TimeField kTimeFields[] = {
    {kEfiTimeMonthOffset, 1, 2, "/"}, {kEfiTimeDayOffset, 1, 2, "/"},
    {kEfiTimeYearOffset, 2, 4, "  "}, {kEfiTimeHourOffset, 1, 2, ":"},
    {kEfiTimeMinuteOffset, 1, 2, ""},
};

constexpr UINTN kStatusCodeDigits = 8;
constexpr UINT64 kStatusCodeMask = 0xFFFFFFFF;

// Writes value in decimal, zero-filled to digits, at out; returns the end.
CHAR8* PutDecimal(CHAR8* out, UINT64 value, UINTN digits) {
  CHAR8 scratch[20];
  CHAR8* const end = scratch + sizeof(scratch);
  const CHAR8* start = number_digits::Decimal(value, end);
  for (UINTN i = static_cast<UINTN>(end - start); i < digits; ++i) *out++ = '0';
  while (start < end) *out++ = *start++;
  return out;
}

}  // namespace

TextView GuidText(ValueText& scratch, UINT64 address) {
  const UINT8* guid = reinterpret_cast<const UINT8*>(address);
  if (guid == nullptr) return NarrowText(kNullGuid);
  CHAR8* out = scratch.Text;
  for (UINTN pair = 0; pair < sizeof(kGuidTextBytes); ++pair) {
    if (kGuidDashBefore & (1u << pair)) *out++ = '-';
    const UINT8 byte = guid[kGuidTextBytes[pair]];
    *out++ = number_digits::kDigits[byte >> number_digits::kHexDigitBits];
    *out++ = number_digits::kDigits[byte & number_digits::kHexDigitMask];
  }
  *out = 0;
  return NarrowText(scratch.Text);
}

TextView TimeText(ValueText& scratch, UINT64 address) {
  const UINT8* time = reinterpret_cast<const UINT8*>(address);
  if (time == nullptr) return NarrowText(kNullTime);
  CHAR8* out = scratch.Text;
  for (const TimeField& field : kTimeFields) {
    const UINT64 value =
        field.Bytes == 2 ? ReadUint16(time, field.Offset) : ReadUint8(time, field.Offset);
    out = PutDecimal(out, value, field.Digits);
    for (const CHAR8* after = field.After; *after != 0; ++after) *out++ = *after;
  }
  *out = 0;
  return NarrowText(scratch.Text);
}

TextView StatusCodeText(ValueText& scratch, EFI_STATUS status) {
  const CHAR8* name = StatusText(status);
  if (name != nullptr) return NarrowText(name);
  CHAR8* const end = scratch.Text + kStatusCodeDigits;
  *end = 0;
  CHAR8* digits = number_digits::Hexadecimal(status & kStatusCodeMask, end);
  while (digits > scratch.Text) *--digits = '0';
  return NarrowText(scratch.Text);
}

}  // namespace print_engine
