// The one table of hpcpad's commands: each row's name, summary, usage and
// handler drive `hpcpad --help`, the dispatch and the "did you mean" answer
// to a mistyped command. Adding a command is one row here, a CommandUsage
// and a handler in its own file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/commands/option_parser.h"

// The streams a command reads and writes.
struct CommandIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // The process's standard input is a file with content (StandardInputIsAFile).
  bool inputIsAFile = false;
};

// How a command is called: its options, its operands' synopsis
// ("[PLATFORM.json]"), what it does (after the usage line of --help) and the
// notes after the options (exit statuses, where to read more). The usage
// line and the options' lines are made from the table.
struct CommandUsage {
  OptionTable options;
  const char* operands;
  const char* about;
  const char* notes;
};

// Runs a command whose command line has been read by its options (and is
// not --help). Returns the exit status; a wrong operand is one line on
// io.err and kExitUsage.
using CommandHandler = int (*)(const CommandLine& line, CommandIo& io);

struct CommandRow {
  const char* name;
  const char* summary;  // one line for hpcpad --help
  const CommandUsage* usage;
  CommandHandler handler;
};

const std::vector<CommandRow>& CommandTable();
// The row of the command, or nullptr.
const CommandRow* FindCommand(const std::string& name);

// "usage: hpcpad simulate [--json] ... [PLATFORM.json]".
std::string UsageLine(const CommandRow& command);
// The whole --help text of a command.
std::string CommandHelp(const CommandRow& command);
// The whole hpcpad --help text.
std::string ToolHelp();

// Reads args by the command's options and runs it: a wrong command line is
// one line "hpcpad NAME: ..." on io.err and kExitUsage, --help is the
// command's help on io.out and kExitOk, and anything unforeseen in the
// command is one line and kExitFailed.
int RunCommand(const CommandRow& command, const std::vector<std::string>& args, CommandIo& io);
// The whole tool: args are the process's arguments after its name.
int RunTool(const std::vector<std::string>& args, CommandIo& io);
