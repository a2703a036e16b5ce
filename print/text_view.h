// Read-only views of 8-bit and 16-bit texts for the print engine. Both read
// byte by byte, so a 16-bit text inside a packed record needs no alignment.
#pragma once

#include "include/byte_access.h"
#include "include/uefi_base.h"

struct NarrowTextView {
  const UINT8* Bytes;

  CHAR16 At(UINTN index) const { return Bytes[index]; }
  NarrowTextView From(UINTN index) const { return NarrowTextView{Bytes + index}; }
};

struct WideTextView {
  const UINT8* Bytes;

  CHAR16 At(UINTN index) const { return ReadUint16(Bytes, 2 * index); }
  WideTextView From(UINTN index) const { return WideTextView{Bytes + 2 * index}; }
};

// Characters before the terminator, but no more than limit.
template <class TextView>
inline UINTN TextLengthUpTo(TextView text, UINTN limit) {
  UINTN length = 0;
  while (length < limit && text.At(length) != 0) ++length;
  return length;
}
