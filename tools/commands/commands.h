// The hpcpad commands: each one's usage and handler, which the command table
// (command_table.h) lists, and each one called by itself as the tests call
// it. Bad input is one line on standard error and a non-zero status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/commands/command_table.h"

extern const CommandUsage kSimulateUsage;
extern const CommandUsage kAdviseUsage;
extern const CommandUsage kImportUsage;
extern const CommandUsage kDevpathUsage;
extern const CommandUsage kPlatformUsage;
extern const CommandUsage kPackageUsage;

int SimulateCommand(const CommandLine& line, CommandIo& io);
int AdviseCommand(const CommandLine& line, CommandIo& io);
int ImportCommand(const CommandLine& line, CommandIo& io);
int DevpathCommand(const CommandLine& line, CommandIo& io);
int PlatformCommand(const CommandLine& line, CommandIo& io);
int PackageCommand(const CommandLine& line, CommandIo& io);

// Whether the process's standard input is redirected from a regular file
// that holds something. Pipes, terminals and empty files are not: scripts
// and test runners hand those to every process.
bool StandardInputIsAFile();

// Each command run through the table (RunCommand) with its arguments after
// its name. inputIsAFile: simulate refuses a platform on standard input when
// no platform file is named (hpcpad simulate < x.json).
int RunSimulateCommand(const std::vector<std::string>& args, bool inputIsAFile, std::ostream& out,
                       std::ostream& err);
// hpcpad import: lspci output to a platform file.
int RunImportCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err);
int RunDevpathCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err);
int RunPackageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunAdviseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunPlatformCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
