// hpcpad import [--chipset 3|4|5] [--variable NAME=FILE [--raw]] FILE|- and
// hpcpad import --live [ROOT]: reads lspci output of a board, or the PCI tree
// and setup variables of the running machine, and writes a platform file that
// `hpcpad simulate` boots. Bad input is one line "hpcpad import: FILE:LINE:
// ..." (or the function's folder) and exit status 1, with nothing written to
// standard output.
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/commands/command_line.h"
#include "tools/commands/commands.h"
#include "tools/files/file_input.h"
#include "tools/live/live_import.h"
#include "tools/live/setup_variable_files.h"
#include "tools/lspci/board_import.h"
#include "tools/lspci/lspci_parse.h"
#include "tools/platform/platform_file.h"
#include "tools/text/shown_text.h"

namespace {

constexpr const char* kPrefix = "hpcpad import: ";
constexpr const char* kUsage =
    "usage: hpcpad import [--chipset 3|4|5] [--variable NAME=FILE [--raw]] FILE|- | --live [ROOT]";
constexpr const char* kHelp =
    "usage: hpcpad import [--chipset 3|4|5] [--variable NAME=FILE [--raw]] FILE|-\n"
    "       hpcpad import [--chipset 3|4|5] [--variable NAME=FILE [--raw]] --live [ROOT]\n"
    "Reads lspci output of a board (FILE, or standard input with -) and writes a\n"
    "platform file that hpcpad simulate boots to standard output. lspci -x, -xxx\n"
    "or -xxxx dumps, with or without the -v text, and -vvv text alone are read.\n"
    "  --live [ROOT]    read the running machine instead: its PCI tree from\n"
    "                   ROOT/sys/bus/pci/devices (ROOT is / by default; as root all\n"
    "                   4096 bytes of every function, else only 64) and Setup,\n"
    "                   SaSetup and PchSetup from ROOT/sys/firmware/efi/efivars\n"
    "  --variable NAME=FILE  lay the setup variable NAME (Setup, SaSetup or\n"
    "                   PchSetup) from a saved efivarfs file: 4 bytes of attributes,\n"
    "                   then the data\n"
    "  --raw            the --variable files hold the data alone\n"
    "  --chipset 3|4|5  lay that chipset generation's Device ID at 00:1f.0\n"
    "                   instead of the one derived from the dump\n"
    "A bad input is one line \"hpcpad import: FILE:LINE: ...\" and exit status 1;\n"
    "a variable that cannot be used is one line, and the import goes on without it;\n"
    "a wrong command line is one line and status 2.\n";

// Where standard input is read (FILE is -), as errors name it.
constexpr const char* kStandardInput = "standard input";

struct ImportArguments {
  bool help = false;
  bool chipsetGiven = false;
  bool live = false;
  bool raw = false;
  std::string path;  // FILE, or ROOT with --live
  ImportOptions options;
  std::vector<SetupVariableFile> variables;
};

// --variable NAME=FILE, each name once.
bool ParseVariable(const std::string& value, ImportArguments* parsed, std::string* error) {
  size_t equals = value.find('=');
  std::string name = value.substr(0, equals);
  if (equals == std::string::npos || equals + 1 == value.size() || !IsSetupVariableName(name)) {
    std::string names;
    for (const std::string& known : SetupVariableNames())
      names += (names.empty() ? "" : ", ") + known;
    *error =
        "--variable needs NAME=FILE with NAME one of " + names + ", got " + ShownArgument(value);
    return false;
  }
  for (const SetupVariableFile& given : parsed->variables) {
    if (given.name == name) {
      *error = "--variable " + name + " is given twice; one file for each variable";
      return false;
    }
  }
  parsed->variables.push_back({name, value.substr(equals + 1), false});
  return true;
}

bool ParseArguments(const std::vector<std::string>& args, ImportArguments* parsed,
                    std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed->help = true;
    } else if (arg == "--chipset") {
      if (parsed->chipsetGiven) {
        *error = "--chipset is given twice; one chipset generation at a time";
        return false;
      }
      parsed->chipsetGiven = true;
      int generation = i + 1 < args.size() && args[i + 1].size() == 1 ? args[i + 1][0] - '0' : 0;
      if (GenerationDeviceId(generation) == 0) {
        *error = "--chipset needs a generation the driver knows: 3, 4 or 5 (" +
                 std::string(kUsage) + ")";
        return false;
      }
      parsed->options.chipsetGeneration = generation;
      ++i;
    } else if (arg == "--live") {
      parsed->live = true;
    } else if (arg == "--raw") {
      parsed->raw = true;
    } else if (arg == "--variable") {
      if (i + 1 == args.size()) {
        *error = std::string("--variable needs NAME=FILE (") + kUsage + ")";
        return false;
      }
      if (!ParseVariable(args[++i], parsed, error)) return false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + ShownArgument(arg) + " (" + kUsage + ")";
      return false;
    } else if (parsed->path.empty()) {
      parsed->path = arg;
    } else {
      *error = "one input at a time (" + ShownArgument(parsed->path) + ", then " +
               ShownArgument(arg) + ")";
      return false;
    }
  }
  if (parsed->path.empty() && !parsed->help && !parsed->live) {
    *error = std::string("no input given (") + kUsage + ")";
    return false;
  }
  if (parsed->raw && parsed->variables.empty()) {
    *error = "--raw reads the --variable files as data alone; give --variable NAME=FILE too";
    return false;
  }
  for (SetupVariableFile& variable : parsed->variables) variable.raw = parsed->raw;
  if (parsed->live && parsed->path.empty()) parsed->path = "/";
  return true;
}

// The whole input, through the tools' bounded reader.
bool ReadInput(const std::string& path, std::istream& in, std::string* text, std::string* error) {
  if (path != "-") return ReadInputFile(path, kMaxInputBytes, text, error);
  return ReadInputLines(
      in, kStandardInput, kMaxInputBytes, [&](const std::string& line) { *text += line + "\n"; },
      error);
}

std::string BoardName(const std::string& path) {
  if (path == "-") return "imported board";
  return std::filesystem::path(path).stem().string();
}

// --live: the running machine under ROOT.
int ImportLive(const ImportArguments& parsed, std::ostream& out, std::ostream& err) {
  PlatformSpec platform;
  std::vector<std::string> notices;
  std::string error;
  if (!ImportLiveBoard(parsed.path, parsed.options, parsed.variables, &platform, &notices,
                       &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  platform.name = "live machine";
  for (const std::string& notice : notices) err << kPrefix << EscapeControls(notice) << "\n";
  out << FormatPlatformText(platform);
  return kExitOk;
}

int Import(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err) {
  ImportArguments parsed;
  if (std::optional<int> answered =
          AnswerCommandLine(args, ParseArguments, kPrefix, kHelp, &parsed, out, err)) {
    return *answered;
  }
  if (parsed.live) return ImportLive(parsed, out, err);
  std::string error;
  std::string text;
  if (!ReadInput(parsed.path, in, &text, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // Every line about the input names it as an argument is shown.
  const std::string shownPath = ShownArgument(parsed.path);
  std::istringstream lines(text);
  LspciDump dump;
  LspciError fault;
  PlatformSpec platform;
  std::vector<std::string> notices;
  if (!ReadLspciOutput(lines, &dump, &fault) ||
      !ImportBoard(dump, parsed.options, &platform, &notices, &fault)) {
    err << kPrefix << shownPath << ":" << fault.line << ": " << EscapeControls(fault.message)
        << "\n";
    return kExitFailed;
  }
  platform.name = BoardName(parsed.path);
  if (dump.skippedLines != 0) {
    err << kPrefix << shownPath << ": skipped " << dump.skippedLines
        << (dump.skippedLines == 1 ? " line that is" : " lines that are") << " not lspci output\n";
  }
  for (const std::string& notice : notices) {
    err << kPrefix << shownPath << ": " << EscapeControls(notice) << "\n";
  }
  notices.clear();
  LaySetupVariables(parsed.variables, &platform, &notices);
  for (const std::string& notice : notices) err << kPrefix << EscapeControls(notice) << "\n";
  out << FormatPlatformText(platform);
  return kExitOk;
}

}  // namespace

int RunImportCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err) {
  try {
    return Import(args, in, out, err);
  } catch (const std::exception& e) {
    err << kPrefix << "internal error: " << EscapeControls(e.what()) << "\n";
  } catch (...) {
    err << kPrefix << "internal error\n";
  }
  return kExitFailed;
}
