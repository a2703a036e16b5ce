// The print engine: one pass over the format, each conversion rendered into a
// small scratch text or read straight from its argument, no allocation.
#include "include/byte_access.h"
#include "include/efi_time.h"
#include "print/format.h"
#include "print/number_digits.h"
#include "print/output_sink.h"
#include "print/status_text.h"
#include "print/text_view.h"

namespace {

inline constexpr UINTN kCallerFlags = kWideOutput | kWideFormat | kCountOnly;

// Holds a number's digits, or a GUID, time or status text, terminator included.
inline constexpr UINTN kScratchSize = 38;

inline constexpr UINTN kNoLimit = ~static_cast<UINTN>(0);

// Per-conversion state, all cleared at every format character.
enum ConversionFlag : UINT32 {
  kLeftAlign = 0x1,
  kPlusSign = 0x2,
  kBlankSign = 0x4,
  kThousands = 0x8,
  kLongArgument = 0x10,
  kZeroFill = 0x20,
  kWidthGiven = 0x40,
  kPrecisionGiven = 0x80,
};

struct Conversion {
  UINT32 Flags = 0;
  UINTN Width = 0;
  UINTN Precision = 1;
};

// The caller's 64-bit slots in order; a conversion past the last one reads 0.
class ArgumentReader {
 public:
  explicit ArgumentReader(FormatArgumentList list)
      : slots_(list.Slots), count_(list.Slots == nullptr ? 0 : list.Count) {}

  UINT64 Next() { return next_ < count_ ? slots_[next_++] : 0; }

 private:
  const UINT64* slots_;
  UINTN count_;
  UINTN next_ = 0;
};

inline NarrowTextView Narrow(const CHAR8* text) {
  return NarrowTextView{reinterpret_cast<const UINT8*>(text)};
}

const CHAR8 kNullString[] = "<null string>";
const CHAR8 kNullGuid[] = "<null guid>";
const CHAR8 kNullTime[] = "<null time>";
const CHAR8 kLineBreak[] = "\r\n";
const CHAR8 kCarriageReturn[] = "\r";

const CHAR8 kGuidFormat[] = "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x";
const CHAR8 kTimeFormat[] = "%02d/%02d/%04d  %02d:%02d";
const CHAR8 kStatusNameFormat[] = "%a";
const CHAR8 kStatusCodeFormat[] = "%08X";

// Byte offsets in EFI_GUID.
inline constexpr UINTN kGuidData1Offset = 0;
inline constexpr UINTN kGuidData2Offset = 4;
inline constexpr UINTN kGuidData3Offset = 6;
inline constexpr UINTN kGuidData4Offset = 8;

// Blanks before a right-aligned field of fieldLength characters.
template <class Sink>
void PadBefore(Sink& sink, UINT32 flags, UINTN width, UINTN fieldLength) {
  if ((flags & (kWidthGiven | kLeftAlign)) == kWidthGiven && width > fieldLength) {
    sink.Fill(width - fieldLength, u' ');
  }
}

// Blanks after a left-aligned field of fieldLength characters.
template <class Sink>
void PadAfter(Sink& sink, UINT32 flags, UINTN width, UINTN fieldLength) {
  if ((flags & (kWidthGiven | kLeftAlign)) == (kWidthGiven | kLeftAlign) && width > fieldLength) {
    sink.Fill(width - fieldLength, u' ');
  }
}

// Emits a text that is not a number: at most Precision characters when a
// precision is given, raised to Precision with leading blanks, then padded
// to the width.
template <class Sink, class TextView>
void EmitText(Sink& sink, const Conversion& conversion, TextView text) {
  const UINTN limit = (conversion.Flags & kPrecisionGiven) ? conversion.Precision : kNoLimit;
  const UINTN length = TextLengthUpTo(text, limit);
  const UINTN field = conversion.Precision > length ? conversion.Precision : length;
  PadBefore(sink, conversion.Flags, conversion.Width, field);
  if (field > length) sink.Fill(field - length, u' ');
  sink.Copy(text, length);
  PadAfter(sink, conversion.Flags, conversion.Width, field);
}

// Emits one number conversion ('d', 'u', 'x', 'X' or 'p') of slot.
template <class Sink>
void EmitNumber(Sink& sink, const Conversion& conversion, CHAR16 type, UINT64 slot) {
  // The state is copied into locals so that it lives in registers.
  UINT32 flags = conversion.Flags;
  UINTN precision = conversion.Precision;
  const UINTN width = conversion.Width;
  const bool isLong = (flags & kLongArgument) != 0;
  bool hexadecimal = true;
  bool negative = false;
  UINT64 magnitude = isLong ? slot : static_cast<UINT32>(slot);
  switch (type) {
    case u'd': {
      hexadecimal = false;
      const INT64 value =
          isLong ? static_cast<INT64>(slot) : static_cast<INT64>(static_cast<INT32>(slot));
      negative = value < 0;
      magnitude = negative ? 0 - static_cast<UINT64>(value) : static_cast<UINT64>(value);
      break;
    }
    case u'u':
      hexadecimal = false;
      flags &= ~kPlusSign;
      break;
    case u'X':
      flags |= kZeroFill;
      break;
    case u'p':
      flags = (flags & ~(kPlusSign | kBlankSign)) | kZeroFill;
      magnitude = slot;
      break;
    default:  // 'x'
      break;
  }

  CHAR8 prefix = 0;
  if (negative) {
    prefix = '-';
  } else if (flags & kPlusSign) {
    prefix = '+';
  } else if (flags & kBlankSign) {
    prefix = ' ';
  }
  if (hexadecimal) {
    flags &= ~kThousands;
  } else if (flags & kThousands) {
    flags &= ~kZeroFill;
    precision = 1;
  }

  CHAR8 scratch[kScratchSize];
  CHAR8* const end = scratch + kScratchSize;
  CHAR8* digits = end;
  if (magnitude != 0 || precision != 0) {
    if (hexadecimal) {
      digits = number_digits::Hexadecimal(magnitude, end);
    } else if (flags & kThousands) {
      digits = number_digits::GroupedDecimal(magnitude, end);
    } else {
      digits = number_digits::Decimal(magnitude, end);
    }
  }
  const UINTN digitCount = static_cast<UINTN>(end - digits);

  UINTN length = digitCount;
  if (prefix != 0) {
    ++length;
    ++precision;
  }
  if ((flags & (kZeroFill | kWidthGiven | kPrecisionGiven | kLeftAlign)) ==
      (kZeroFill | kWidthGiven)) {
    precision = width;
  }
  const UINTN field = precision > length ? precision : length;

  PadBefore(sink, flags, width, field);
  if (prefix != 0) sink.Put(static_cast<CHAR16>(prefix));
  if (field > length) sink.Fill(field - length, u'0');
  sink.Copy(NarrowTextView{reinterpret_cast<const UINT8*>(digits)}, digitCount);
  PadAfter(sink, flags, width, field);
}

// Formats the GUID at address (or its null text) into scratch.
void GuidText(CHAR8 (&scratch)[kScratchSize], UINT64 address) {
  const UINT8* guid = reinterpret_cast<const UINT8*>(address);
  if (guid == nullptr) {
    FormatWithFlags(scratch, kScratchSize, 0, kStatusNameFormat, kNullGuid);
    return;
  }
  const UINT8* data4 = guid + kGuidData4Offset;
  FormatWithFlags(scratch, kScratchSize, 0, kGuidFormat, ReadUint32(guid, kGuidData1Offset),
                  ReadUint16(guid, kGuidData2Offset), ReadUint16(guid, kGuidData3Offset), data4[0],
                  data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
}

// Formats the EFI_TIME at address (or its null text) into scratch.
void TimeText(CHAR8 (&scratch)[kScratchSize], UINT64 address) {
  const UINT8* time = reinterpret_cast<const UINT8*>(address);
  if (time == nullptr) {
    FormatWithFlags(scratch, kScratchSize, 0, kStatusNameFormat, kNullTime);
    return;
  }
  FormatWithFlags(scratch, kScratchSize, 0, kTimeFormat, ReadUint8(time, kEfiTimeMonthOffset),
                  ReadUint8(time, kEfiTimeDayOffset), ReadUint16(time, kEfiTimeYearOffset),
                  ReadUint8(time, kEfiTimeHourOffset), ReadUint8(time, kEfiTimeMinuteOffset));
}

// Formats the name of status, or its low 32 bits in hexadecimal, into scratch.
void StatusCodeText(CHAR8 (&scratch)[kScratchSize], EFI_STATUS status) {
  const CHAR8* name = StatusText(status);
  if (name != nullptr) {
    FormatWithFlags(scratch, kScratchSize, 0, kStatusNameFormat, name);
  } else {
    FormatWithFlags(scratch, kScratchSize, 0, kStatusCodeFormat, status);
  }
}

// number * 10 + digit, or the largest value when that does not fit.
inline UINTN SaturatingDecimalStep(UINTN number, UINTN digit) {
  constexpr UINTN kLargest = ~static_cast<UINTN>(0);
  return number > (kLargest - digit) / 10 ? kLargest : number * 10 + digit;
}

// Reads the flags, width and precision of a conversion starting at index
// (just past the '%') into conversion; returns the index of the type
// character (or of the format's terminator).
template <class FormatView>
UINTN ReadConversionFlags(FormatView format, UINTN index, Conversion& conversion,
                          ArgumentReader& arguments) {
  for (;; ++index) {
    const CHAR16 c = format.At(index);
    // Every flag character sorts below the letters, except 'l' and 'L': most
    // conversions end here at once.
    if (c > u'9' && c != u'l' && c != u'L') return index;
    switch (c) {
      case u'-':
        conversion.Flags |= kLeftAlign;
        break;
      case u'+':
        conversion.Flags |= kPlusSign;
        break;
      case u' ':
        conversion.Flags |= kBlankSign;
        break;
      case u',':
        conversion.Flags |= kThousands;
        break;
      case u'l':
      case u'L':
        conversion.Flags |= kLongArgument;
        break;
      case u'.':
        conversion.Flags |= kPrecisionGiven;
        break;
      case u'*':
        if (conversion.Flags & kPrecisionGiven) {
          conversion.Precision = arguments.Next();
        } else {
          conversion.Width = arguments.Next();
          conversion.Flags |= kWidthGiven;
        }
        break;
      case u'0':
        if (!(conversion.Flags & kPrecisionGiven)) conversion.Flags |= kZeroFill;
        [[fallthrough]];
      case u'1':
      case u'2':
      case u'3':
      case u'4':
      case u'5':
      case u'6':
      case u'7':
      case u'8':
      case u'9': {
        UINTN number = 0;
        for (CHAR16 digit = c; digit >= u'0' && digit <= u'9'; digit = format.At(++index)) {
          number = SaturatingDecimalStep(number, digit - u'0');
        }
        --index;  // the loop's ++index moves to the character after the number
        if (conversion.Flags & kPrecisionGiven) {
          conversion.Precision = number;
        } else {
          conversion.Width = number;
          conversion.Flags |= kWidthGiven;
        }
        break;
      }
      default:
        return index;
    }
  }
}

// Renders the conversion whose flags start at index (just past the '%') and
// returns the index of the next format character.
template <class FormatView, class Sink>
UINTN Convert(FormatView format, UINTN index, Sink& sink, ArgumentReader& arguments) {
  Conversion conversion;
  index = ReadConversionFlags(format, index, conversion, arguments);
  const CHAR16 type = format.At(index);
  CHAR8 scratch[kScratchSize];
  switch (type) {
    case 0:
      // A format ending inside a conversion: an empty text, and the main
      // loop stops at the terminator.
      conversion.Precision = 0;
      EmitText(sink, conversion, Narrow(""));
      return index;
    case u'd':
    case u'u':
    case u'x':
    case u'X':
    case u'p':
      EmitNumber(sink, conversion, type, arguments.Next());
      break;
    case u's':
    case u'S':
    case u'a': {
      const UINT64 address = arguments.Next();
      if (!(conversion.Flags & kPrecisionGiven)) conversion.Precision = 0;
      if (address == 0) {
        EmitText(sink, conversion, Narrow(kNullString));
      } else if (type == u'a') {
        EmitText(sink, conversion, NarrowTextView{reinterpret_cast<const UINT8*>(address)});
      } else {
        EmitText(sink, conversion, WideTextView{reinterpret_cast<const UINT8*>(address)});
      }
      break;
    }
    case u'c': {
      const CHAR16 text[2] = {static_cast<CHAR16>(arguments.Next()), 0};
      EmitText(sink, conversion, WideTextView{reinterpret_cast<const UINT8*>(text)});
      break;
    }
    case u'g':
      GuidText(scratch, arguments.Next());
      EmitText(sink, conversion, Narrow(scratch));
      break;
    case u't':
      TimeText(scratch, arguments.Next());
      EmitText(sink, conversion, Narrow(scratch));
      break;
    case u'r':
      StatusCodeText(scratch, arguments.Next());
      EmitText(sink, conversion, Narrow(scratch));
      break;
    case u'\n':
      EmitText(sink, conversion, Narrow(kLineBreak));
      if (format.At(index + 1) == u'\r') ++index;
      break;
    case u'\r':
      if (format.At(index + 1) == u'\n') {
        EmitText(sink, conversion, Narrow(kLineBreak));
        ++index;
      } else {
        EmitText(sink, conversion, Narrow(kCarriageReturn));
      }
      break;
    default: {
      // '%' and every character without a conversion of its own stand for
      // themselves.
      const CHAR16 text[2] = {type, 0};
      EmitText(sink, conversion, WideTextView{reinterpret_cast<const UINT8*>(text)});
      break;
    }
  }
  return index + 1;
}

inline bool IsPlainCharacter(CHAR16 c) { return c != 0 && c != u'%' && c != u'\n' && c != u'\r'; }

template <class FormatView, class Sink>
UINTN Render(FormatView format, Sink& sink, ArgumentReader& arguments) {
  UINTN index = 0;
  for (;;) {
    const CHAR16 c = format.At(index);
    if (c == 0 || sink.Full()) break;
    switch (c) {
      case u'%':
        index = Convert(format, index + 1, sink, arguments);
        break;
      case u'\n':
        // A line feed becomes "\r\n"; a carriage return right after it is
        // part of the same line break.
        sink.Put(u'\r');
        sink.Put(u'\n');
        index += format.At(index + 1) == u'\r' ? 2 : 1;
        break;
      case u'\r':
        sink.Put(u'\r');
        if (format.At(index + 1) == u'\n') {
          sink.Put(u'\n');
          ++index;
        }
        ++index;
        break;
      default: {
        // A run of plain characters is copied as one piece.
        UINTN run = 1;
        while (IsPlainCharacter(format.At(index + run))) ++run;
        sink.Copy(format.From(index), run);
        index += run;
        break;
      }
    }
  }
  return sink.Finish();
}

template <class Sink>
UINTN RenderFormat(const VOID* format, bool wideFormat, Sink& sink, ArgumentReader& arguments) {
  const UINT8* bytes = static_cast<const UINT8*>(format);
  return wideFormat ? Render(WideTextView{bytes}, sink, arguments)
                    : Render(NarrowTextView{bytes}, sink, arguments);
}

}  // namespace

UINTN FormatWithArguments(VOID* Buffer, UINTN BufferSize, UINTN Flags, const VOID* Format,
                          FormatArgumentList Arguments) {
  const UINTN flags = Flags & kCallerFlags;
  const bool countOnly = (flags & kCountOnly) != 0;
  const bool wideFormat = (flags & kWideFormat) != 0;
  if (BufferSize > 0 && !countOnly && Buffer == nullptr) return 0;
  if (Format == nullptr) return 0;
  if (BufferSize > kMaximumTextLength) return 0;
  const UINT8* formatBytes = static_cast<const UINT8*>(Format);
  const UINTN formatLength =
      wideFormat ? TextLengthUpTo(WideTextView{formatBytes}, kMaximumTextLength + 1)
                 : TextLengthUpTo(NarrowTextView{formatBytes}, kMaximumTextLength + 1);
  if (formatLength > kMaximumTextLength) return 0;
  if (!countOnly && BufferSize == 0) return 0;

  ArgumentReader arguments(Arguments);
  if (countOnly) {
    // Counting never looks at the buffer: the answer is the whole text's
    // length, whatever buffer came with it.
    CountingSink sink;
    return RenderFormat(Format, wideFormat, sink, arguments);
  }
  if (flags & kWideOutput) {
    WritingSink<2> sink(Buffer, BufferSize);
    return RenderFormat(Format, wideFormat, sink, arguments);
  }
  WritingSink<1> sink(Buffer, BufferSize);
  return RenderFormat(Format, wideFormat, sink, arguments);
}
