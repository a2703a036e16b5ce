// The texts of %g, %t and %r: a GUID in its registry form, an EFI_TIME as
// "mm/dd/yyyy  hh:mm", and a status by name or as eight hexadecimal digits.
#pragma once

#include "include/uefi_base.h"
#include "print/text_view.h"

namespace print_engine {

// Room for the longest of these texts (a GUID's 36 characters) and its
// terminator.
inline constexpr UINTN kValueTextSize = 37;

struct ValueText {
  CHAR8 Text[kValueTextSize];
};

// Each returns an 8-bit text: written into scratch, or a constant text (a
// null pointer's text, a status name).
TextView GuidText(ValueText& scratch, UINT64 address);
TextView TimeText(ValueText& scratch, UINT64 address);
TextView StatusCodeText(ValueText& scratch, EFI_STATUS status);

}  // namespace print_engine
