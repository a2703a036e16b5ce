// One run of an hpcpad command in the test's own process: its exit status and
// what it wrote to standard output and standard error.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/commands/commands.h"

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

// hpcpad simulate ARGS, with a standard input that is not a file.
inline CommandRun Simulate(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = RunSimulateCommand(args, false, out, err);
  return {status, out.str(), err.str()};
}
