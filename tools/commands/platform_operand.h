// The operand of simulate and advise: at most one platform file, named by a
// path (standard input is not read; without one, the built-in default board).
#pragma once

#include <string>

#include "tools/commands/option_parser.h"

// The platform file named among line's operands, or empty for none. Returns
// false with one line in *error for an empty name, "-", or a second file.
bool ReadPlatformOperand(const CommandLine& line, std::string* platformPath, std::string* error);
