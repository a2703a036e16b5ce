// The texts of %g, %t and %r: a GUID in its registry form, an EFI_TIME as
// "mm/dd/yyyy  hh:mm", and a status by name or as eight hexadecimal digits.
#pragma once

#include "include/uefi_base.h"
#include "print/text_view.h"

namespace print_engine {

// The engine's scratch for these texts: 38 characters, room for the longest
// (a GUID's 36) and its terminator with one to spare.
inline constexpr UINTN kValueTextSize = 38;

struct ValueText {
  CHAR8 Text[kValueTextSize];
};

// Each returns an 8-bit text: written into scratch, or a constant text (a
// null pointer's text, a status name).
TextView GuidText(ValueText& scratch, UINT64 address);
TextView TimeText(ValueText& scratch, UINT64 address);
TextView StatusCodeText(ValueText& scratch, EFI_STATUS status);

}  // namespace print_engine
