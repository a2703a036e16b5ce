/*
 * Fills a byte range with one repeated character; with 3 bytes left and 2-byte characters, one is
 * written and the last byte stays untouched.
 */
#include "print/format.h"

UINT8* FillCharacters(UINT8* position, const UINT8* end, INTN count, CHAR16 character,
                      UINTN bytesPerCharacter) {
  const INTN characterBytes = bytesPerCharacter == 2 ? 2 : 1;
  const UINT8 low = static_cast<UINT8>(character);
  const UINT8 high = static_cast<UINT8>(character >> 8);
  for (INTN i = 0; i < count && end - position >= characterBytes; ++i) {
    *position++ = low;
    if (characterBytes == 2) *position++ = high;
  }
  return position;
}
