// hpcpad import [--chipset 3|4|5] FILE|-: reads lspci output of a board and
// writes a platform file that `hpcpad simulate` boots. Bad input is one line
// "hpcpad import: FILE:LINE: ..." and exit status 1, with nothing written to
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
};

// Where standard input is read (FILE is -), as errors name it.
constexpr const char* kStandardInput = "standard input";

}  // namespace

const CommandUsage kImportUsage = {
    Options(kOptions), "FILE|-",
    "Reads lspci output of a board (FILE, or standard input with -) and writes a\n"
    "platform file that hpcpad simulate boots to standard output. lspci -x, -xxx\n"
    "or -xxxx dumps, with or without the -v text, and -v to -vvv text alone are\n"
    "read, quoted in mail or not; sudo lspci -vvnn -xxx gives all the import uses.\n",
    "What the listing lacks or the import leaves out is said on standard error\n"
    "and in the file's description. A bad input is one line\n"
    "\"hpcpad import: FILE:LINE: ...\" and exit status 1; a wrong command line is\n"
    "one line and status 2.\n"};

namespace {

// The input and the options; false with one line in *error for a chipset
// the driver does not know, no input, or a second one.
bool ReadArguments(const CommandLine& line, std::string* path, ImportOptions* options,
                   std::string* error) {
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

int Import(const CommandLine& line, CommandIo& io) {
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  std::string error, path;
  ImportOptions options;
  // The platform file goes to standard output, which may be the input file.
  if (!ReadArguments(line, &path, &options, &error) ||
      !CheckOutputs(line, {{"the input", path}}, out, &error)) {
    return RefuseCommandLine(err, kPrefix, error);
  }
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
  out << FormatPlatformText(platform);
  return kExitOk;
}

}  // namespace

int ImportCommand(const CommandLine& line, CommandIo& io) { return Import(line, io); }
