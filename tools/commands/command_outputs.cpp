/*
 * Collects the paths a command writes and reads as named pairs, so that a clash can be refused
 * before any writing.
 */
#include "tools/commands/command_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace {

// The file the process's standard output is, by a name stat follows.
constexpr char kStandardOutputFile[] = "/dev/stdout";

// A failed fstat, as on a closed descriptor, counts as no file.
bool StandardOutputIsAFile() {
  struct stat status {};
  return fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool CheckOutputs(const CommandLine& line, const std::vector<NamedPath>& inputs,
                  const std::ostream& out, std::string* error) {
  std::vector<NamedPath> outputs;
  for (const auto& [option, path] : line.Outputs()) outputs.push_back({option, path});
  // Comparing addresses limits this to the process's own stream; a string stream passed by a test
  // has nothing to do with the descriptor that StandardOutputIsAFile looks at.
  if (&out == &std::cout && StandardOutputIsAFile()) {
    outputs.push_back({"standard output", kStandardOutputFile});
  }
  return RefuseSharedFiles(outputs, inputs, error);
}

bool OutputTakesStandardOutput(const CommandLine& line) {
  for (const auto& output : line.Outputs()) {
    if (output.second == kStandardOutputPath) return true;
  }
  return false;
}

std::vector<NamedPath> PlugInputs(const std::vector<PlugArgument>& plugs) {
  std::vector<NamedPath> inputs;
  for (const PlugArgument& plug : plugs)
    inputs.push_back({"a --plug device file", plug.devicePath});
  return inputs;
}
