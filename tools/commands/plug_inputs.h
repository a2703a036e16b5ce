// The device files --plug names, as inputs that no output may replace.
#pragma once

#include <vector>

#include "tools/files/output_files.h"
#include "tools/fit/plug.h"

inline std::vector<NamedPath> PlugInputs(const std::vector<PlugArgument>& plugs) {
  std::vector<NamedPath> inputs;
  for (const PlugArgument& plug : plugs)
    inputs.push_back({"a --plug device file", plug.devicePath});
  return inputs;
}
