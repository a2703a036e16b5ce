// The hpcpad subcommands. Each takes the arguments after its name and returns
// the process exit status; bad input is one line on standard error and a
// non-zero status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

int RunSimulateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunDevpathCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err);
int RunPackageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
