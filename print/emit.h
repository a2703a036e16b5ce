// Emitting one conversion's characters: a number with its sign, zero fill and
// digit grouping, or a text, each padded to the conversion's width.
#pragma once

#include "print/conversion.h"
#include "print/output_sink.h"
#include "print/text_view.h"

namespace print_engine {

// Emits a text that is not a number: at most Precision characters when a
// precision is given, raised to Precision with leading blanks, then padded
// to the width.
void EmitText(OutputSink& sink, const Conversion& conversion, TextView text);

// Emits one number conversion ('d', 'u', 'x', 'X' or 'p') of slot.
void EmitNumber(OutputSink& sink, const Conversion& conversion, CHAR16 type, UINT64 slot);

// Emits a number conversion without flag, width or precision: the text
// EmitNumber gives it (the sign, if any, and the digits), with no field to
// work out.
void EmitPlainNumber(OutputSink& sink, CHAR16 type, UINT64 slot);

}  // namespace print_engine
