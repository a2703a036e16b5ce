// The check that what a command wrote to standard output reached it. The
// text is buffered, so a full disk (hpcpad platform > /dev/full) or a failed
// pipe shows only when the buffer is written, often after the command has
// returned; unchecked, the tool would exit 0 having written nothing.
#pragma once

#include <iosfwd>
#include <string>

// Flushes standard output. Returns status when everything written reached
// it; otherwise writes one line "hpcpad COMMAND: cannot write standard
// output (reason)" to err and returns the failed status, 1.
int FinishStandardOutput(const std::string& command, int status, std::ostream& err);
