// hpcpad import [--chipset 3|4|5] [--variable NAME=FILE [--raw]] FILE|- and
// hpcpad import --live [ROOT]: reads lspci output of a board, or the PCI tree
// and setup variables of the running machine, and writes a platform file that
// `hpcpad simulate` boots. Bad input is one line "hpcpad import: FILE:LINE:
// ..." (or the function's folder) and exit status 1, with nothing written to
// standard output.
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/commands/command_line.h"
#include "tools/commands/command_outputs.h"
#include "tools/commands/command_table.h"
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

constexpr OptionSpec kOptions[] = {
    {"--chipset", "3|4|5",
     "lay that chipset generation's Device ID at 00:1f.0 instead of the one derived from the "
     "dump"},
    {"--live", nullptr,
     "read the running machine instead: its PCI tree from ROOT/sys/bus/pci/devices (ROOT is / "
     "by default; as root all 4096 bytes of every function, else only 64) and Setup, SaSetup "
     "and PchSetup from ROOT/sys/firmware/efi/efivars"},
    {"--variable", "NAME=FILE",
     "lay the setup variable NAME (Setup, SaSetup or PchSetup) from a saved efivarfs file: 4 "
     "bytes of attributes, then the data",
     kRepeatable},
    {"--raw", nullptr, "the --variable files hold the data alone"},
};

// Where standard input is read (FILE is -), as errors name it.
constexpr const char* kStandardInput = "standard input";

}  // namespace

const CommandUsage kImportUsage = {
    Options(kOptions), "FILE|- (with --live: [ROOT])",
    "Reads lspci output of a board (FILE, or standard input with -), or with --live\n"
    "the running machine, and writes a platform file that hpcpad simulate boots to\n"
    "standard output. lspci -x, -xxx or -xxxx dumps, with or without the -v text,\n"
    "and -v to -vvv text alone are read, quoted in mail or not; sudo lspci -vvnn\n"
    "-xxx gives all the import uses.\n",
    "What the listing lacks or the import leaves out is said on standard error\n"
    "and in the file's description. A bad input is one line\n"
    "\"hpcpad import: FILE:LINE: ...\" and exit status 1; a variable that cannot\n"
    "be used is one line, and the import goes on without it; a wrong command line\n"
    "is one line and status 2.\n"};

namespace {

// --variable NAME=FILE..., each name once, read as --raw says.
bool ReadVariables(const CommandLine& line, std::vector<SetupVariableFile>* variables,
                   std::string* error) {
  for (const std::string& value : line.Values("--variable")) {
    size_t equals = value.find('=');
    std::string name = value.substr(0, equals);
    if (equals == std::string::npos || equals + 1 == value.size() || !IsSetupVariableName(name)) {
      std::string names;
      for (const std::string& known : SetupVariableNames()) {
        names += (names.empty() ? "" : ", ") + known;
      }
      *error =
          "--variable needs NAME=FILE with NAME one of " + names + ", got " + ShownArgument(value);
      return false;
    }
    for (const SetupVariableFile& given : *variables) {
      if (given.name == name) {
        *error = "--variable " + name + " is given twice; one file for each variable";
        return false;
      }
    }
    variables->push_back({name, value.substr(equals + 1), line.Has("--raw")});
  }
  if (line.Has("--raw") && variables->empty()) {
    *error = "--raw reads the --variable files as data alone; give --variable NAME=FILE too";
    return false;
  }
  return true;
}

// The input and the options; false with one line in *error for a chipset
// the driver does not know, a variable option that does not hold, no input,
// or a second one. With --live the input is ROOT, / when none is given.
bool ReadArguments(const CommandLine& line, std::string* path, ImportOptions* options,
                   std::vector<SetupVariableFile>* variables, std::string* error) {
  const std::string& chipset = line.Value("--chipset");
  if (line.Has("--chipset")) {
    int generation = chipset.size() == 1 ? chipset[0] - '0' : 0;
    if (GenerationDeviceId(generation) == 0) {
      *error =
          "--chipset needs a generation the driver knows: 3, 4 or 5, got " + ShownArgument(chipset);
      return false;
    }
    options->chipsetGeneration = generation;
  }
  if (!ReadVariables(line, variables, error)) return false;
  if (line.Has("--live") && line.operands.empty()) {
    *path = "/";
    return true;
  }
  if (line.operands.empty() || line.operands[0].empty()) {
    *error = "no input given (" + UsageLine(*FindCommand("import")) + ")";
    return false;
  }
  if (line.operands.size() > 1) {
    *error = "one input at a time (" + ShownArgument(line.operands[0]) + ", then " +
             ShownArgument(line.operands[1]) + ")";
    return false;
  }
  *path = line.operands[0];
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

// What the import reads, as the output must not replace it: the input (ROOT
// with --live, a folder no output is) and the saved variables.
std::vector<NamedPath> ImportInputs(const std::string& path,
                                    const std::vector<SetupVariableFile>& variables) {
  std::vector<NamedPath> inputs = {{"the input", path}};
  for (const SetupVariableFile& variable : variables) {
    inputs.push_back({"the " + variable.name + " file", variable.path});
  }
  return inputs;
}

// --live: the running machine under ROOT.
int ImportLive(const std::string& root, const ImportOptions& options,
               const std::vector<SetupVariableFile>& variables, CommandIo& io) {
  PlatformSpec platform;
  std::vector<std::string> notices;
  std::string error;
  if (!ImportLiveBoard(root, options, variables, &platform, &notices, &error)) {
    io.err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  platform.name = "live machine";
  for (const std::string& notice : notices) io.err << kPrefix << EscapeControls(notice) << "\n";
  io.out << FormatPlatformText(platform);
  return kExitOk;
}

int Import(const CommandLine& line, CommandIo& io) {
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  std::string error, path;
  ImportOptions options;
  std::vector<SetupVariableFile> variables;
  // The platform file goes to standard output, which may be an input file.
  if (!ReadArguments(line, &path, &options, &variables, &error) ||
      !CheckOutputs(line, ImportInputs(path, variables), out, &error)) {
    return RefuseCommandLine(err, kPrefix, error);
  }
  if (line.Has("--live")) return ImportLive(path, options, variables, io);
  std::string text;
  if (!ReadInput(path, io.in, &text, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // Every line about the input names it as an argument is shown.
  const std::string shownPath = ShownArgument(path);
  std::istringstream lines(text);
  LspciDump dump;
  LspciError fault;
  PlatformSpec platform;
  std::vector<std::string> notices;
  if (!ReadLspciOutput(lines, &dump, &fault) ||
      !ImportBoard(dump, options, &platform, &notices, &fault)) {
    err << kPrefix << shownPath << ":" << fault.line << ": " << EscapeControls(fault.message)
        << "\n";
    return kExitFailed;
  }
  platform.name = BoardName(path);
  if (dump.skippedLines != 0) {
    err << kPrefix << shownPath << ": skipped " << dump.skippedLines
        << (dump.skippedLines == 1 ? " line that is" : " lines that are") << " not lspci output\n";
  }
  if (dump.quotedLines != 0) {
    err << kPrefix << shownPath << ": read " << dump.quotedLines
        << (dump.quotedLines == 1 ? " line" : " lines")
        << " without the mail quoting (\">\") before " << (dump.quotedLines == 1 ? "it" : "them")
        << "\n";
  }
  for (const std::string& notice : notices) {
    err << kPrefix << shownPath << ": " << EscapeControls(notice) << "\n";
  }
  notices.clear();
  LaySetupVariables(variables, &platform, &notices);
  for (const std::string& notice : notices) err << kPrefix << EscapeControls(notice) << "\n";
  out << FormatPlatformText(platform);
  return kExitOk;
}

}  // namespace

int ImportCommand(const CommandLine& line, CommandIo& io) { return Import(line, io); }
