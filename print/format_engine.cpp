// The engine loop: one pass over the format, plain characters copied in runs,
// each conversion read and emitted, no allocation.
#include "print/conversion.h"
#include "print/emit.h"
#include "print/format.h"
#include "print/output_sink.h"
#include "print/text_view.h"
#include "print/value_texts.h"

namespace print_engine {
namespace {

constexpr UINTN kCallerFlags = kWideOutput | kWideFormat | kCountOnly;

const CHAR8 kNullString[] = "<null string>";

// A line break in the format is written as "\r\n": a line feed, alone or
// with a carriage return on either side, and a carriage return followed by a
// line feed. A carriage return alone stays as it is. The answer is eight
// bytes, so that it comes back in a register.
struct LineBreak {
  UINT32 Length;            // 1 for "\r", 2 for "\r\n"
  UINT32 FormatCharacters;  // how many format characters it stands for

  const CHAR8* Text() const { return Length == 1 ? "\r" : "\r\n"; }
};

LineBreak ReadLineBreak(TextView format, UINTN index) {
  const CHAR16 first = format.At(index);
  const CHAR16 next = format.At(index + 1);
  if (first == u'\r' && next != u'\n') return {1, 1};
  const bool pair = (next == u'\r' || next == u'\n') && next != first;
  return {2, pair ? 2u : 1u};
}

bool IsLineBreak(CHAR16 c) { return c == u'\n' || c == u'\r'; }

// Every character that ends a run sorts at or below '%': most characters are
// told by one comparison.
bool IsPlainCharacter(CHAR16 c) { return c > u'%' || (c != 0 && c != u'%' && !IsLineBreak(c)); }

// Emits a character as a one-character text, so that it takes the width.
void EmitCharacter(OutputSink& sink, const Conversion& conversion, CHAR16 character) {
  const CHAR16 text[2] = {character, 0};
  EmitText(sink, conversion, WideText(text));
}

// The conversion types that take an argument: 'S' to 'x' as bits from 'S'.
// The argument is read once before the type is told apart, not in each case.
constexpr UINT64 ArgumentTypeBits(const char* types) {
  UINT64 bits = 0;
  for (; *types != 0; ++types) bits |= UINT64{1} << (*types - 'S');
  return bits;
}
constexpr UINT64 kArgumentTypes = ArgumentTypeBits("duxXpsSacgtr");

bool TakesArgument(CHAR16 type) {
  const UINT16 bit = static_cast<UINT16>(type - u'S');
  return bit < 64 && ((kArgumentTypes >> bit) & 1) != 0;
}

// Renders the conversion whose flags start at index (just past the '%') and
// returns the index of the next format character.
UINTN Convert(TextView format, UINTN index, OutputSink& sink, ArgumentReader& arguments) {
  Conversion conversion;
  CHAR16 type = format.At(index);
  if (MayStartFlags(type)) {
    index = ReadConversion(format, index, conversion, arguments);
    type = format.At(index);
  }
  const UINT64 slot = TakesArgument(type) ? arguments.Next() : 0;
  ValueText scratch;
  switch (type) {
    case 0:
      // A format ending inside a conversion: an empty text, and the loop
      // stops at the terminator.
      conversion.Precision = 0;
      EmitText(sink, conversion, NarrowText(""));
      return index;
    case u'd':
    case u'u':
    case u'x':
    case u'X':
    case u'p':
      if (conversion.Flags == 0) {
        EmitPlainNumber(sink, type, slot);
      } else {
        EmitNumber(sink, conversion, type, slot);
      }
      break;
    case u's':
    case u'S':
    case u'a': {
      const VOID* pointer = reinterpret_cast<const VOID*>(slot);
      const TextView text = pointer == nullptr ? NarrowText(kNullString)
                            : type == u'a'     ? NarrowText(pointer)
                                               : WideText(pointer);
      if (conversion.Flags == 0) {
        // No flag, width or precision: the whole text as it is, the null
        // text too.
        sink.CopyTerminated(text);
        break;
      }
      if (!(conversion.Flags & kPrecisionGiven)) conversion.Precision = 0;
      EmitText(sink, conversion, text);
      break;
    }
    case u'c':
      EmitCharacter(sink, conversion, static_cast<CHAR16>(slot));
      break;
    case u'g':
      EmitText(sink, conversion, GuidText(scratch, slot));
      break;
    case u't':
      EmitText(sink, conversion, TimeText(scratch, slot));
      break;
    case u'r':
      EmitText(sink, conversion, StatusCodeText(scratch, slot));
      break;
    case u'\n':
    case u'\r': {
      const LineBreak lineBreak = ReadLineBreak(format, index);
      EmitText(sink, conversion, NarrowText(lineBreak.Text()));
      index += lineBreak.FormatCharacters - 1;
      break;
    }
    default:
      // '%' and every character without a conversion of its own stand for
      // themselves.
      EmitCharacter(sink, conversion, type);
      break;
  }
  return index + 1;
}

UINTN Render(TextView format, OutputSink& sink, ArgumentReader& arguments) {
  UINTN index = 0;
  for (;;) {
    const CHAR16 c = format.At(index);
    if (c == 0 || sink.Full()) break;
    if (c == u'%') {
      index = Convert(format, index + 1, sink, arguments);
    } else if (IsLineBreak(c)) {
      const LineBreak lineBreak = ReadLineBreak(format, index);
      sink.Copy(NarrowText(lineBreak.Text()), lineBreak.Length);
      index += lineBreak.FormatCharacters;
    } else {
      UINTN run = 1;
      while (IsPlainCharacter(format.At(index + run))) ++run;
      sink.Copy(format.From(index), run);
      index += run;
    }
  }
  return sink.Finish();
}

}  // namespace
}  // namespace print_engine

UINTN FormatWithArguments(VOID* Buffer, UINTN BufferSize, UINTN Flags, const VOID* Format,
                          FormatArgumentList Arguments) {
  using namespace print_engine;
  const UINTN flags = Flags & kCallerFlags;
  const bool countOnly = (flags & kCountOnly) != 0;
  if (BufferSize > 0 && !countOnly && Buffer == nullptr) return 0;
  if (Format == nullptr || BufferSize > kMaximumTextLength) return 0;
  const TextView format = (flags & kWideFormat) ? WideText(Format) : NarrowText(Format);
  if (TextLengthUpTo(format, kMaximumTextLength + 1) > kMaximumTextLength) return 0;
  if (!countOnly && BufferSize == 0) return 0;

  ArgumentReader arguments(Arguments);
  // Counting never looks at the buffer: the answer is the whole text's
  // length, whatever buffer came with it.
  OutputSink sink = countOnly
                        ? OutputSink::Counting()
                        : OutputSink::Writing(Buffer, BufferSize, (flags & kWideOutput) ? 1 : 0);
  return Render(format, sink, arguments);
}
