// hpcpad: boots a described platform with the driver and shows what it
// reserves where, advises settings with which plugged devices fit, renders device paths as text,
// writes the default board as a platform file, and packages the driver image as a PI firmware file.
#include <iostream>
#include <string>
#include <vector>

#include "tools/commands/command_line.h"
#include "tools/commands/commands.h"
#include "tools/commands/standard_output.h"
#include "tools/package/version.h"
#include "tools/text/shown_text.h"

namespace {

constexpr const char* kUsage =
    "usage: hpcpad simulate [--json] [--strict] [--efi IMAGE] [--dump FILE]\n"
    "                       [--plug PORT=DEVICE]... [--svg FILE] [PLATFORM.json]\n"
    "       hpcpad advise [--json] [--svg FILE] --plug PORT=DEVICE... [PLATFORM.json]\n"
    "       hpcpad import [--chipset 3|4|5] FILE|-\n"
    "       hpcpad devpath HEX... | -\n"
    "       hpcpad platform\n"
    "       hpcpad package IMAGE -o FILE.ffs [--volume FILE.fd] [--depex GUID,...|TRUE]\n"
    "       hpcpad --version\n"
    "hpcpad COMMAND --help tells more; README.md and docs/report.md explain the output.\n";

const char* const kCommands[] = {"simulate", "advise", "import", "devpath", "platform", "package"};

bool IsCommand(const std::string& name) {
  for (const char* command : kCommands) {
    if (name == command) return true;
  }
  return false;
}

int RunCommand(const std::string& command, const std::vector<std::string>& args) {
  if (command == "simulate")
    return RunSimulateCommand(args, StandardInputIsAFile(), std::cout, std::cerr);
  if (command == "import") return RunImportCommand(args, std::cin, std::cout, std::cerr);
  if (command == "devpath") return RunDevpathCommand(args, std::cin, std::cout, std::cerr);
  if (command == "platform") return RunPlatformCommand(args, std::cout, std::cerr);
  if (command == "package") return RunPackageCommand(args, std::cout, std::cerr);
  return RunAdviseCommand(args, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return FinishStandardOutput(args[0], 0, std::cerr);
  }
  if (args[0] == "--version") {
    std::cout << "hpcpad " << kHpcpadVersion << "\n";
    return FinishStandardOutput(args[0], 0, std::cerr);
  }
  std::string command = args[0];
  args.erase(args.begin());
  if (IsCommand(command)) {
    return FinishStandardOutput(command, RunCommand(command, args), std::cerr);
  }
  std::cerr << "hpcpad: unknown command " << ShownArgument(command)
            << " (commands: simulate, advise, import, devpath, platform, package; hpcpad --help "
               "lists them)\n";
  return kExitUsage;
}
