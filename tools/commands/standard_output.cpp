#include "tools/commands/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "tools/commands/command_line.h"
#include "tools/files/file_failure.h"

namespace {}  // namespace

int FinishStandardOutput(const std::string& command, int status, std::ostream& err) {
  // The stream stops at its first failed write and leaves errno as that
  // write set it; flushing the C buffer below it writes what is left again,
  // which fails with the reason afresh.
  std::cout.flush();
  int code = errno;
  if (std::fflush(stdout) != 0) code = errno;
  if (std::cout && !std::ferror(stdout)) return status;
  err << "hpcpad " << command << ": " << CannotWrite("standard output", ErrnoReason(code)) << "\n";
  return kExitFailed;
}
