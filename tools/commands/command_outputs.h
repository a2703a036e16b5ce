// The files a command writes, as its command line names them (every option
// marked kOutputPath): checked once against each other and against the
// command's inputs by the file each path names, "-" as standard output.
// Writing them is OutputFiles' (tools/files/output_files.h): staged, and put
// in place together.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/commands/option_parser.h"
#include "tools/files/output_files.h"
#include "tools/fit/plug.h"

// Returns false with one line in *error when an output of line names the
// same file as another output or as one of inputs, however spelled:
// "--svg names the same file as the platform file (board.json); ...".
// Standard output counts as an output when out is the process's own and it
// is redirected to a regular file: "hpcpad simulate b.json >> b.json" would
// append the report to the platform file (with ">", the shell has emptied
// it already, and the line says why the input is then empty).
bool CheckOutputs(const CommandLine& line, const std::vector<NamedPath>& inputs,
                  const std::ostream& out, std::string* error);

// Whether an output of line is "-": standard output then holds that file,
// and the command writes no report there.
bool OutputTakesStandardOutput(const CommandLine& line);

// The device files --plug names, as inputs.
std::vector<NamedPath> PlugInputs(const std::vector<PlugArgument>& plugs);
