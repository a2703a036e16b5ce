// What every hpcpad command shares: its exit statuses, and one way to refuse
// a wrong command line.
#pragma once

#include <ostream>
#include <string>

#include "tools/text/shown_text.h"

inline constexpr int kExitOk = 0;
// A file, an image or an output that cannot be used, or a boot that cannot run.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;  // a wrong command line
// The command ran, and what it reports is not clean: a boot with problems, a
// plugged device that does not fit, no setting that makes every device fit.
inline constexpr int kExitProblems = 3;

// Writes "PREFIXmessage" as one line to err and returns kExitUsage, for an
// operand the option parser cannot judge.
inline int RefuseCommandLine(std::ostream& err, const char* prefix, const std::string& message) {
  err << prefix << EscapeControls(message) << "\n";
  return kExitUsage;
}
