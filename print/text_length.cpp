#include "print/format.h"

namespace {

// Counts characters before the terminator, reading at most one past the cap
// so that an unterminated or huge text costs a bounded walk.
template <class Character>
UINTN LengthCapped(const Character* text) {
  if (text == nullptr) return 0;
  UINTN length = 0;
  while (length <= kMaximumTextLength && text[length] != 0) ++length;
  return length;
}

}  // namespace

UINTN WideLengthCapped(const CHAR16* text) { return LengthCapped(text); }

UINTN NarrowLengthCapped(const CHAR8* text) { return LengthCapped(text); }
