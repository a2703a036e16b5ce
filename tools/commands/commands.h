// The hpcpad subcommands. Each takes the arguments after its name and returns
// the process exit status; bad input is one line on standard error and a
// non-zero status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// inputIsAFile: the process's standard input is a file with content, which
// simulate refuses when no platform file is named (hpcpad simulate < x.json).
int RunSimulateCommand(const std::vector<std::string>& args, bool inputIsAFile, std::ostream& out,
                       std::ostream& err);
// Whether the process's standard input is redirected from a regular file
// that holds something. Pipes, terminals and empty files are not: scripts
// and test runners hand those to every process.
bool StandardInputIsAFile();
// hpcpad import: lspci output to a platform file.
int RunImportCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err);
int RunDevpathCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err);
int RunPackageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// hpcpad explain: why a port gets its reserve, from the driver's decisions.
int RunExplainCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunAdviseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunPlatformCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
