#include "devpath/text_buffer.h"

#include "devpath/pool_copies.h"

namespace {

// The engine refuses a buffer of more than kMaximumTextLength characters, and
// the room a growth leaves after the text is twice the piece plus one; a piece
// longer than this could then not be written at all.
constexpr UINTN kLongestPiece = kMaximumTextLength / 2 - 1;

// Makes room for n more characters and a terminator. Returns false, with the
// buffer unchanged, when the piece is longer than any buffer may hold or the
// pool cannot give the larger buffer. The piece bound comes first: a count
// saturated at its largest value would wrap the room check and pass it.
bool MakeRoom(TextBuffer* buffer, UINTN n) {
  if (n > kLongestPiece) return false;
  if ((buffer->TextLength + n + 1) * sizeof(CHAR16) <= buffer->BufferBytes) return true;
  // Room for about twice the new text beyond what is already there, so a run
  // of small appends grows the buffer only now and then.
  UINTN grownBytes = (buffer->TextLength + 2 * (n + 1)) * sizeof(CHAR16);
  VOID* grown = ResizePool(buffer->TextLength * sizeof(CHAR16), grownBytes, buffer->Text);
  if (grown == nullptr) return false;
  buffer->Text = static_cast<CHAR16*>(grown);
  buffer->BufferBytes = grownBytes;
  return true;
}

}  // namespace

CHAR16* AppendTextWithArguments(TextBuffer* buffer, const VOID* format, bool wideFormat,
                                FormatArgumentList arguments) {
  if (buffer->OutOfMemory) return buffer->Text;
  const UINTN flags = wideFormat ? kWideOutput | kWideFormat : kWideOutput;
  UINTN n = FormatWithArguments(nullptr, 0, flags | kCountOnly, format, arguments);
  if (!MakeRoom(buffer, n)) {
    buffer->OutOfMemory = true;
    return buffer->Text;
  }
  UINTN room = buffer->BufferBytes / sizeof(CHAR16) - buffer->TextLength;
  FormatWithArguments(buffer->Text + buffer->TextLength, room, flags, format, arguments);
  buffer->TextLength += n;
  return buffer->Text;
}
