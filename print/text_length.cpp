/*
 * Measures 8-bit and 16-bit texts with one shared scan, counting null as empty.
 */
#include "print/format.h"
#include "print/text_view.h"

UINTN WideLengthCapped(const CHAR16* text) {
  // The extra one makes an over-long text's result differ from one exactly at the maximum.
  return text == nullptr ? 0 : TextLengthUpTo(WideText(text), kMaximumTextLength + 1);
}

UINTN NarrowLengthCapped(const CHAR8* text) {
  return text == nullptr ? 0 : TextLengthUpTo(NarrowText(text), kMaximumTextLength + 1);
}
