// Digit generation for the print engine: a value's digits written backwards
// from the end of a scratch text, most significant digit first in the result.
#pragma once

#include "include/uefi_base.h"

namespace number_digits {

inline constexpr CHAR8 kDigits[] = "0123456789ABCDEF";

inline constexpr UINTN kThousandsGroup = 3;
inline constexpr UINTN kNoGroups = ~static_cast<UINTN>(0);

// The two digits of every number below 100, "00" to "99", so that a pair of
// digits costs one division by 100 and two loads.
struct DigitPairs {
  CHAR8 Text[200];
  constexpr DigitPairs() : Text() {
    for (UINTN i = 0; i < 100; ++i) {
      Text[2 * i] = static_cast<CHAR8>('0' + i / 10);
      Text[2 * i + 1] = static_cast<CHAR8>('0' + i % 10);
    }
  }
};
inline constexpr DigitPairs kDigitPairs;

// Writes value's decimal digits so that they end just before end and returns
// where they start. Writes "0" for 0. The digits come two at a time, and in
// 32-bit arithmetic once the value fits: each step divides by a constant,
// which is a multiplication whose result the next step waits for, so fewer
// and narrower steps are what makes a long number fast.
inline CHAR8* UngroupedDecimal(UINT64 value, CHAR8* end) {
  for (; value > 0xFFFFFFFFu; value /= 10) *--end = static_cast<CHAR8>('0' + value % 10);
  UINT32 small = static_cast<UINT32>(value);
  for (; small >= 100; small /= 100) {
    const CHAR8* pair = &kDigitPairs.Text[2 * (small % 100)];
    end -= 2;
    end[0] = pair[0];
    end[1] = pair[1];
  }
  if (small >= 10) {
    end -= 2;
    end[0] = kDigitPairs.Text[2 * small];
    end[1] = kDigitPairs.Text[2 * small + 1];
  } else {
    *--end = static_cast<CHAR8>('0' + small);
  }
  return end;
}

// As UngroupedDecimal, with a ',' between groups of groupDigits digits
// counted from the right (none for kNoGroups).
inline CHAR8* Decimal(UINT64 value, CHAR8* end, UINTN groupDigits = kNoGroups) {
  if (groupDigits == kNoGroups) return UngroupedDecimal(value, end);
  UINTN inGroup = 0;
  do {
    if (inGroup == groupDigits) {
      *--end = ',';
      inGroup = 0;
    }
    *--end = static_cast<CHAR8>('0' + value % 10);
    value /= 10;
    ++inGroup;
  } while (value != 0);
  return end;
}

inline constexpr UINTN kHexDigitBits = 4;
inline constexpr UINT64 kHexDigitMask = 0xF;

// Writes value's upper-case hexadecimal digits ending just before end and
// returns where they start. Writes "0" for 0.
inline CHAR8* Hexadecimal(UINT64 value, CHAR8* end) {
  do {
    *--end = kDigits[value & kHexDigitMask];
    value >>= kHexDigitBits;
  } while (value != 0);
  return end;
}

}  // namespace number_digits
