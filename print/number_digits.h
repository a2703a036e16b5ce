// Digit generation for the print engine: a value's digits written backwards
// from the end of a scratch text, most significant digit first in the result.
#pragma once

#include "include/uefi_base.h"

namespace number_digits {

inline constexpr CHAR8 kDigits[] = "0123456789ABCDEF";

struct DecimalPairTable {
  CHAR8 Text[200];
};

constexpr DecimalPairTable MakeDecimalPairTable() {
  DecimalPairTable table{};
  for (int i = 0; i < 100; ++i) {
    table.Text[2 * i] = static_cast<CHAR8>('0' + i / 10);
    table.Text[2 * i + 1] = static_cast<CHAR8>('0' + i % 10);
  }
  return table;
}

// "00" to "99": two decimal digits per division.
inline constexpr DecimalPairTable kDecimalPairs = MakeDecimalPairTable();

// Writes value's decimal digits so that they end just before end and returns
// where they start. Writes "0" for 0.
inline CHAR8* Decimal(UINT64 value, CHAR8* end) {
  while (value >= 100) {
    const UINT64 pair = (value % 100) * 2;
    value /= 100;
    end -= 2;
    end[0] = kDecimalPairs.Text[pair];
    end[1] = kDecimalPairs.Text[pair + 1];
  }
  if (value >= 10) {
    end -= 2;
    end[0] = kDecimalPairs.Text[value * 2];
    end[1] = kDecimalPairs.Text[value * 2 + 1];
  } else {
    *--end = static_cast<CHAR8>('0' + value);
  }
  return end;
}

inline constexpr UINTN kThousandsGroup = 3;

// As Decimal, with a ',' between groups of three digits counted from the right.
inline CHAR8* GroupedDecimal(UINT64 value, CHAR8* end) {
  UINTN inGroup = 0;
  do {
    if (inGroup == kThousandsGroup) {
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
