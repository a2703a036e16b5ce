// PENDING: placeholder definitions so that every folder links while its owner builds
// the real ones; each owner deletes its part, and this file goes when empty.
#include "print/format.h"

UINTN FormatWithArguments(VOID*, UINTN, UINTN, const VOID*, FormatArgumentList) { return 0; }
UINT8* FillCharacters(UINT8* position, const UINT8*, INTN, CHAR16, UINTN) { return position; }
UINTN WideLengthCapped(const CHAR16*) { return 0; }
UINTN NarrowLengthCapped(const CHAR8*) { return 0; }
