#include "tools/commands/command_outputs.h"

bool CheckOutputs(const CommandLine& line, const std::vector<NamedPath>& inputs,
                  std::string* error) {
  std::vector<NamedPath> outputs;
  for (const auto& [option, path] : line.Outputs()) outputs.push_back({option, path});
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
