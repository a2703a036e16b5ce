#include "print/conversion.h"

namespace print_engine {
namespace {

constexpr UINTN kLargestNumber = ~static_cast<UINTN>(0);

UINTN SaturatingDecimalStep(UINTN number, UINTN digit) {
  return number > (kLargestNumber - digit) / 10 ? kLargestNumber : number * 10 + digit;
}

bool IsDigit(CHAR16 c) { return c >= u'0' && c <= u'9'; }

struct FlagCharacter {
  CHAR8 Character;
  UINT8 Flag;
};

constexpr FlagCharacter kFlagCharacters[] = {
    {'-', kLeftAlign},    {'+', kPlusSign},     {' ', kBlankSign},      {',', kThousands},
    {'l', kLongArgument}, {'L', kLongArgument}, {'.', kPrecisionGiven},
};

// The flag a flag character sets, or 0 for any other character.
UINT32 FlagOf(CHAR16 c) {
  for (const FlagCharacter& flag : kFlagCharacters) {
    if (flag.Character == c) return flag.Flag;
  }
  return 0;
}

// Stores a width or precision, whichever the conversion is at.
void SetWidthOrPrecision(Conversion& conversion, UINTN value) {
  if (conversion.Flags & kPrecisionGiven) {
    conversion.Precision = value;
  } else {
    conversion.Width = value;
    conversion.Flags |= kWidthGiven;
  }
}

}  // namespace

UINTN ReadConversion(TextView format, UINTN index, Conversion& conversion,
                     ArgumentReader& arguments) {
  for (;; ++index) {
    const CHAR16 c = format.At(index);
    if (!MayStartFlags(c)) return index;
    if (const UINT32 flag = FlagOf(c)) {
      conversion.Flags |= flag;
    } else if (c == u'*') {
      SetWidthOrPrecision(conversion, arguments.Next());
    } else if (IsDigit(c)) {
      // A leading 0 of the width asks for zero fill; in a precision it is a digit.
      if (c == u'0' && !(conversion.Flags & kPrecisionGiven)) conversion.Flags |= kZeroFill;
      UINTN number = 0;
      for (; IsDigit(format.At(index)); ++index) {
        number = SaturatingDecimalStep(number, format.At(index) - u'0');
      }
      --index;  // the loop's ++index moves to the character after the number
      SetWidthOrPrecision(conversion, number);
    } else {
      return index;
    }
  }
}

}  // namespace print_engine
