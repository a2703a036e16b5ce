#include "print/emit.h"

#include "print/number_digits.h"

namespace print_engine {
namespace {

constexpr UINTN kNoLimit = ~static_cast<UINTN>(0);

// Holds a 64-bit number's digits, thousands separators included, and its sign.
constexpr UINTN kDigitsSize = 32;

// Left alignment rules this out while PadAfter requires it, so an emitter can call both and at
// most one writes.
void PadBefore(OutputSink& sink, UINT32 flags, UINTN width, UINTN fieldLength) {
  if ((flags & (kWidthGiven | kLeftAlign)) == kWidthGiven && width > fieldLength) {
    sink.Fill(width - fieldLength, u' ');
  }
}

void PadAfter(OutputSink& sink, UINT32 flags, UINTN width, UINTN fieldLength) {
  if ((flags & (kWidthGiven | kLeftAlign)) == (kWidthGiven | kLeftAlign) && width > fieldLength) {
    sink.Fill(width - fieldLength, u' ');
  }
}

}  // namespace

void EmitText(OutputSink& sink, const Conversion& conversion, TextView text) {
  const UINTN limit = (conversion.Flags & kPrecisionGiven) ? conversion.Precision : kNoLimit;
  const UINTN length = TextLengthUpTo(text, limit);
  // "%5.3s" of "ab" has length 2 and field 3: two blanks pad to the width, one more raises the
  // text to its precision.
  const UINTN field = conversion.Precision > length ? conversion.Precision : length;
  PadBefore(sink, conversion.Flags, conversion.Width, field);
  if (field > length) sink.Fill(field - length, u' ');
  sink.Copy(text, length);
  PadAfter(sink, conversion.Flags, conversion.Width, field);
}

// A conversion without flag, width or precision: the sign, if any, and the
// digits of the 32-bit argument (64-bit for 'p'), with no field to work out.
void EmitPlainNumber(OutputSink& sink, CHAR16 type, UINT64 slot) {
  CHAR8 scratch[kDigitsSize];
  CHAR8* const end = scratch + kDigitsSize;
  CHAR8* digits;
  if (type == u'd' || type == u'u') {
    const bool negative = type == u'd' && static_cast<INT32>(slot) < 0;
    const UINT32 value = static_cast<UINT32>(slot);
    digits = number_digits::UngroupedDecimal(negative ? 0 - value : value, end);
    if (negative) *--digits = '-';
  } else {
    digits = number_digits::Hexadecimal(type == u'p' ? slot : static_cast<UINT32>(slot), end);
  }
  sink.Copy(NarrowText(digits), static_cast<UINTN>(end - digits));
}

// The whole of a number conversion: sign or blank, zero fill, precision,
// digit grouping and the field's padding.
void EmitNumber(OutputSink& sink, const Conversion& conversion, CHAR16 type, UINT64 slot) {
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

  const bool grouped = !hexadecimal && (flags & kThousands) != 0;
  if (grouped) {
    flags &= ~kZeroFill;
    precision = 1;
  }

  CHAR8 scratch[kDigitsSize];
  CHAR8* const end = scratch + kDigitsSize;
  CHAR8* digits = end;
  // A precision of 0 shows the value 0 as no digits at all.
  if (magnitude != 0 || precision != 0) {
    if (hexadecimal) {
      digits = number_digits::Hexadecimal(magnitude, end);
    } else {
      digits = number_digits::Decimal(
          magnitude, end, grouped ? number_digits::kThousandsGroup : number_digits::kNoGroups);
    }
  }
  const UINTN digitCount = static_cast<UINTN>(end - digits);

  CHAR8 prefix = 0;
  if (negative) {
    prefix = '-';
  } else if (flags & kPlusSign) {
    prefix = '+';
  } else if (flags & kBlankSign) {
    prefix = ' ';
  }

  // The precision counts digits only: "%+.3d" of 7 is "+007".
  UINTN length = digitCount;
  if (prefix != 0) {
    ++length;
    ++precision;
  }
  // Zero fill to the width only when no precision says how many digits.
  if ((flags & (kZeroFill | kWidthGiven | kPrecisionGiven | kLeftAlign)) ==
      (kZeroFill | kWidthGiven)) {
    precision = width;
  }
  const UINTN field = precision > length ? precision : length;

  PadBefore(sink, flags, width, field);
  if (field > length) {
    if (prefix != 0) sink.Put(static_cast<CHAR16>(prefix));
    sink.Fill(field - length, u'0');
  } else if (prefix != 0) {
    // Nothing between sign and digits: the sign goes before them in the
    // scratch, and the two are copied as one.
    *--digits = prefix;
  }
  sink.Copy(NarrowText(digits), static_cast<UINTN>(end - digits));
  PadAfter(sink, flags, width, field);
}

}  // namespace print_engine
