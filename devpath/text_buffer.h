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

namespace text_buffer_detail {
// The slots of one append: instantiated once per number of arguments, as
// every argument is already a 64-bit slot.
template <class... Slots>
CHAR16* AppendSlots(TextBuffer* buffer, const VOID* format, bool wideFormat, Slots... slots) {
  const UINT64 packed[sizeof...(Slots) + 1] = {slots..., 0};
  return AppendTextWithArguments(buffer, format, wideFormat,
                                 FormatArgumentList{packed, sizeof...(Slots)});
}
}  // namespace text_buffer_detail

// Node texts are ASCII, so formatters write them with 8-bit formats, which
// take half the room of 16-bit ones in the image.
template <class... Arguments>
[[gnu::always_inline]] inline CHAR16* AppendText(TextBuffer* buffer, const CHAR8* format,
                                                 Arguments... arguments) {
  return text_buffer_detail::AppendSlots(buffer, format, false, format_slots::ToSlot(arguments)...);
}

template <class... Arguments>
[[gnu::always_inline]] inline CHAR16* AppendText(TextBuffer* buffer, const CHAR16* format,
                                                 Arguments... arguments) {
  return text_buffer_detail::AppendSlots(buffer, format, true, format_slots::ToSlot(arguments)...);
}
