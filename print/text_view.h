// Read-only views of 8-bit and 16-bit texts for the print engine. One view
// type serves both widths, chosen at run time, so that the engine is compiled
// once. Both widths read byte by byte, so a 16-bit text inside a packed record
// needs no alignment.
#pragma once

#include "include/uefi_base.h"

struct TextView {
  const UINT8* Bytes;
  UINTN WideShift;  // 0 for 8-bit characters, 1 for 16-bit ones

  CHAR16 At(UINTN index) const {
    if (WideShift == 0) return Bytes[index];
    return static_cast<CHAR16>(Bytes[2 * index] | (Bytes[2 * index + 1] << 8));
  }
  TextView From(UINTN index) const { return TextView{Bytes + (index << WideShift), WideShift}; }
};

inline TextView NarrowText(const VOID* text) {
  return TextView{static_cast<const UINT8*>(text), 0};
}

inline TextView WideText(const VOID* text) { return TextView{static_cast<const UINT8*>(text), 1}; }

// Characters before the terminator, but no more than limit. The width is
// looked at once, not at every character.
inline UINTN TextLengthUpTo(TextView text, UINTN limit) {
  UINTN length = 0;
  if (text.WideShift == 0) {
    while (length < limit && text.Bytes[length] != 0) ++length;
  } else {
    while (length < limit && text.At(length) != 0) ++length;
  }
  return length;
}
