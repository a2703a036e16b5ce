// One conversion of the format: its flags, width and precision as read from
// the format (and from the arguments for '*'), and the caller's arguments.
#pragma once

#include "include/uefi_base.h"
#include "print/format.h"
#include "print/text_view.h"

namespace print_engine {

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

// Every flag character sorts below the letters, except 'l' and 'L': most
// conversions are a type letter at once, and need no reading of flags.
inline bool MayStartFlags(CHAR16 c) { return c <= u'9' || c == u'l' || c == u'L'; }

// Reads the flags, width and precision of the conversion whose text starts at
// index (just past the '%') into conversion, and returns the index of its
// type character (or of the format's terminator). A width or precision with
// more digits than 64 bits hold reads as the largest value.
UINTN ReadConversion(TextView format, UINTN index, Conversion& conversion,
                     ArgumentReader& arguments);

}  // namespace print_engine
