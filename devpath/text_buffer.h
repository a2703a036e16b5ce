// The converter's growing text and the append operation node formatters use.
#pragma once

#include "include/uefi_base.h"
#include "print/format.h"

struct TextBuffer {
  CHAR16* Text;         // pool memory, null until the first append
  UINTN TextLength;     // characters in Text, terminator not counted
  UINTN BufferBytes;    // size of the Text allocation in bytes
  BOOLEAN OutOfMemory;  // a growth failed; the conversion returns null
};

// Appends the formatted text (16-bit output; the format of 16-bit characters
// when wideFormat is set, else of 8-bit ones) and returns the buffer's current
// Text. When the buffer cannot grow, nothing is appended, OutOfMemory is set
// and the earlier text stays intact; once it is set, later appends add nothing
// either, so a formatter needs no checks of its own.
CHAR16* AppendTextWithArguments(TextBuffer* buffer, const VOID* format, bool wideFormat,
                                FormatArgumentList arguments);

// Node texts are ASCII, so formatters write them with 8-bit formats, which
// take half the room of 16-bit ones in the image.
template <class... Arguments>
CHAR16* AppendText(TextBuffer* buffer, const CHAR8* format, Arguments... arguments) {
  const UINT64 slots[sizeof...(Arguments) + 1] = {format_slots::ToSlot(arguments)..., 0};
  return AppendTextWithArguments(buffer, format, false,
                                 FormatArgumentList{slots, sizeof...(Arguments)});
}

template <class... Arguments>
CHAR16* AppendText(TextBuffer* buffer, const CHAR16* format, Arguments... arguments) {
  const UINT64 slots[sizeof...(Arguments) + 1] = {format_slots::ToSlot(arguments)..., 0};
  return AppendTextWithArguments(buffer, format, true,
                                 FormatArgumentList{slots, sizeof...(Arguments)});
}
