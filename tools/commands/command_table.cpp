/*
 * Takes the tool's arguments to a command's handler. RunTool answers a missing command, --help and
 * --version itself, then looks up the row and passes the remaining arguments to RunCommand, which
 * parses them by the row's options, answers the command's own --help or calls the handler through
 * RunHandler. The help texts, the list of names and the suggestion for a mistyped name come from
 * the same table, so a new row appears in them without further edits. The functions at the end
 * enter at RunCommand with streams of the caller's choice.
 */
#include "tools/commands/command_table.h"

#include <algorithm>
#include <exception>
#include <istream>
#include <ostream>
#include <sstream>

#include "tools/commands/command_line.h"
#include "tools/commands/commands.h"
#include "tools/package/version.h"
#include "tools/text/nearest_name.h"
#include "tools/text/shown_text.h"

namespace {

// What every output file of every command is (tools/commands/command_outputs.h).
constexpr const char* kOutputNotes =
    "An output file is written whole or not at all; - is standard output, which\n"
    "then holds it in place of the report; one naming an input or another\n"
    "output, however spelled, is refused.\n";

constexpr const char* kToolNotes =
    "hpcpad COMMAND --help tells more; README.md and docs/report.md explain the output.\n";

std::string Prefix(const CommandRow& command) {
  return std::string("hpcpad ") + command.name + ": ";
}

// "simulate, advise, ...": every command's name.
std::string CommandNames() {
  std::string names;
  for (const CommandRow& command : CommandTable()) {
    if (!names.empty()) names += ", ";
    names += command.name;
  }
  return names;
}

// An empty answer from NearestName leaves the suggestion out; the full list of names is given
// either way.
std::string UnknownCommand(const std::string& name) {
  std::vector<std::string> names;
  for (const CommandRow& command : CommandTable()) names.push_back(command.name);
  std::string nearest = NearestName(name, names);
  std::string line = "hpcpad: unknown command " + ShownArgument(name);
  if (!nearest.empty()) line += "; did you mean " + nearest + "?";
  return line + " (commands: " + CommandNames() + "; hpcpad --help lists them)\n";
}

// Only the handler runs inside the try; parsing and help in RunCommand happen outside it.
int RunHandler(const CommandRow& command, const CommandLine& line, CommandIo& io) {
  // Nothing may escape as a crash: anything unforeseen is one line and a
  // failed status.
  try {
    return command.handler(line, io);
  } catch (const std::exception& e) {
    io.err << Prefix(command) << "internal error: " << EscapeControls(e.what()) << "\n";
  } catch (...) {
    io.err << Prefix(command) << "internal error\n";
  }
  return kExitFailed;
}

}  // namespace

const std::vector<CommandRow>& CommandTable() {
  // Built on the first call and const from then on, so the row pointers FindCommand hands out stay
  // valid. The rows hold addresses of the usage objects, not copies.
  static const std::vector<CommandRow> kTable = {
      {"simulate", "boot a platform with the driver and report what it reserves where",
       &kSimulateUsage, SimulateCommand},
      {"advise", "find settings, raised from the board's own, with which plugged devices fit",
       &kAdviseUsage, AdviseCommand},
      {"explain", "tell from the driver's own decisions why a port gets its reserve",
       &kExplainUsage, ExplainCommand},
      {"import", "turn lspci output of a board, or the running machine, into a platform file",
       &kImportUsage, ImportCommand},
      {"devpath", "render device paths given as hex bytes as text", &kDevpathUsage, DevpathCommand},
      {"platform", "print the built-in default board as a platform file", &kPlatformUsage,
       PlatformCommand},
      {"package", "wrap the driver image in a PI firmware file and volume", &kPackageUsage,
       PackageCommand},
  };
  return kTable;
}

const CommandRow* FindCommand(const std::string& name) {
  for (const CommandRow& command : CommandTable()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// An empty synopsis or operand text adds nothing, not even a blank.
std::string UsageLine(const CommandRow& command) {
  std::string line = std::string("usage: hpcpad ") + command.name;
  std::string options = OptionsSynopsis(command.usage->options);
  if (!options.empty()) line += " " + options;
  if (*command.usage->operands != '\0') line += std::string(" ") + command.usage->operands;
  return line;
}

std::string CommandHelp(const CommandRow& command) {
  std::string help = UsageLine(command) + "\n" + command.usage->about;
  help += OptionsHelp(command.usage->options);
  const OptionTable& options = command.usage->options;
  // One option marked kOutputPath is enough to add the note on output files; advise gets it
  // through -o and --svg.
  bool writesFiles = std::any_of(options.begin(), options.end(), [](const OptionSpec& option) {
    return (option.traits & kOutputPath) != 0;
  });
  if (writesFiles) help += kOutputNotes;
  return help + command.usage->notes;
}

std::string ToolHelp() {
  std::string help;
  for (const CommandRow& command : CommandTable()) {
    std::string line = UsageLine(command);
    // Every line after the first trades "usage: " for seven blanks, so that the commands line up
    // below each other.
    help += help.empty() ? line : "       " + line.substr(std::string("usage: ").size());
    help += "\n";
  }
  help += "       hpcpad --version\nCommands:\n";
  // The longest name sets the column, which also keeps the unsigned subtraction below from
  // wrapping. With "simulate" as the longest, 8 characters, "import" is followed by 8 - 6 + 2 = 4
  // blanks.
  size_t width = 0;
  for (const CommandRow& command : CommandTable()) {
    width = std::max(width, std::string(command.name).size());
  }
  for (const CommandRow& command : CommandTable()) {
    std::string name = command.name;
    help += "  " + name + std::string(width - name.size() + 2, ' ') + command.summary + "\n";
  }
  return help + kToolNotes;
}

int RunCommand(const CommandRow& command, const std::vector<std::string>& args, CommandIo& io) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(args, command.usage->options, UsageLine(command), &line, &error)) {
    io.err << Prefix(command) << EscapeControls(error) << "\n";
    return kExitUsage;
  }
  // Looked at only after a successful parse, and before the handler, which therefore never sees a
  // help request.
  if (line.help) {
    io.out << CommandHelp(command);
    return kExitOk;
  }
  return RunHandler(command, line, io);
}

int RunTool(const std::vector<std::string>& args, CommandIo& io) {
  // Must come first, since the tests below read args[0].
  if (args.empty()) {
    io.err << "hpcpad: give a command (commands: " << CommandNames()
           << "; hpcpad --help lists them)\n";
    return kExitUsage;
  }
  // Only the first argument counts here: "hpcpad advise --help" goes on to RunCommand and prints
  // the help of advise.
  if (args[0] == "--help" || args[0] == "-h") {
    io.out << ToolHelp();
    return kExitOk;
  }
  if (args[0] == "--version") {
    io.out << "hpcpad " << kHpcpadVersion << "\n";
    return kExitOk;
  }
  const CommandRow* command = FindCommand(args[0]);
  if (command == nullptr) {
    io.err << UnknownCommand(args[0]);
    return kExitUsage;
  }
  return RunCommand(*command, std::vector<std::string>(args.begin() + 1, args.end()), io);
}

// The commands as the tests call them, one by one.
namespace {

// name must be in the table, as the literals below are. io is taken by value so that callers can
// pass a braced list, while RunCommand needs an lvalue; the copy still refers to the caller's
// streams.
int RunNamed(const char* name, const std::vector<std::string>& args, CommandIo io) {
  return RunCommand(*FindCommand(name), args, io);
}

// Static because CommandIo holds a reference to it. It is empty, so a read meets the end at once
// and never waits on the real standard input.
std::istringstream& NoInput() {
  static std::istringstream none;
  return none;
}

}  // namespace

// The one wrapper that passes inputIsAFile; the others leave it at false.
int RunSimulateCommand(const std::vector<std::string>& args, bool inputIsAFile, std::ostream& out,
                       std::ostream& err) {
  return RunNamed("simulate", args, {NoInput(), out, err, inputIsAFile});
}

int RunImportCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err) {
  return RunNamed("import", args, {in, out, err});
}

int RunDevpathCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err) {
  return RunNamed("devpath", args, {in, out, err});
}

int RunPackageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunNamed("package", args, {NoInput(), out, err});
}

int RunAdviseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunNamed("advise", args, {NoInput(), out, err});
}

int RunExplainCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunNamed("explain", args, {NoInput(), out, err});
}

int RunPlatformCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunNamed("platform", args, {NoInput(), out, err});
}
