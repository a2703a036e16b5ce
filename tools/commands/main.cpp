// hpcpad: boots a described platform with the driver and shows what it
// reserves where, advises settings with which plugged devices fit, renders device paths as text,
// writes the default board as a platform file, and packages the driver image as a PI firmware file.
// The commands are the rows of one table (command_table.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/commands/command_table.h"
#include "tools/commands/commands.h"
#include "tools/commands/standard_output.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandIo io{std::cin, std::cout, std::cerr, StandardInputIsAFile()};
  int status = RunTool(args, io);
  return FinishStandardOutput(args.empty() ? "" : args[0], status, std::cerr);
}
