// Arguments and paths as the tools' error lines name them, and (from
// sim/text/escaped_text.h) every outside text as the reports show it.
#pragma once

#include <string>

#include "sim/text/escaped_text.h"

// An argument or path as an error line names it: as it is when it is
// non-empty printable ASCII without leading or trailing blanks, else quoted.
std::string ShownArgument(const std::string& text);
