// hpcpad simulate [--json] [--strict] [--efi IMAGE] [--dump FILE] [--plug PORT=DEVICE]...
// [--svg FILE] [PLATFORM.json]: boots a platform (a file, or the built-in
// default) with the linked-in driver core or with a driver image, and reports
// the root controllers, the hierarchy and every padding request's reserve.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "sim/platform/default_platform.h"
#include "tools/commands/command_line.h"
#include "tools/commands/commands.h"
#include "tools/files/file_failure.h"
#include "tools/fit/plug.h"
#include "tools/image/efi_boot.h"
#include "tools/lspci/config_dump.h"
#include "tools/platform/platform_file.h"
#include "tools/report/report.h"
#include "tools/report/report_notes.h"
#include "tools/report/svg_report.h"
#include "tools/text/shown_text.h"

namespace {

constexpr const char* kPrefix = "hpcpad simulate: ";
constexpr const char* kUsageLine =
    "usage: hpcpad simulate [--json] [--strict] [--efi IMAGE] [--dump FILE] "
    "[--plug PORT=DEVICE]... [--svg FILE] [PLATFORM.json]";
constexpr const char* kUsage =
    "usage: hpcpad simulate [--json] [--strict] [--efi IMAGE] [--dump FILE] "
    "[--plug PORT=DEVICE]... [--svg FILE] [PLATFORM.json]\n"
    "Boots PLATFORM.json (without it, the built-in default board, the same as\n"
    "examples/default.json) with the driver linked into the tool, or with the\n"
    "driver image IMAGE, and reports the root controllers, each root bridge's\n"
    "tree with every reserve, notes, problems and the driver's reads.\n"
    "  --json        the same facts as one JSON object\n"
    "  --strict      a hot-plug port of a dumped machine where hpcpad reserves\n"
    "                less than the machine's firmware did is a problem, not a note\n"
    "  --efi IMAGE   load and call the .efi image (--efi=IMAGE works too)\n"
    "  --dump FILE   write every function's configuration space after the boot\n"
    "                to FILE as lspci -xxxx does (lspci -F FILE reads it)\n"
    "  --plug PORT=DEVICE  after the boot, hot-add the device (a device file or\n"
    "                an lspci dump) into the hot-plug port (bb:dd.f or its name)\n"
    "                and say for each resource whether it fits; repeatable\n"
    "  --svg FILE    draw the tree, the reserves beside the needs and the\n"
    "                apertures' use as a picture\n"
    "Exit status: 0 a clean boot, 3 the report lists problems or a plugged\n"
    "device does not fit, 1 the file or image cannot be used, 2 a wrong command\n"
    "line. docs/report.md explains the report.\n";
constexpr const char* kBuildImage = "cmake --preset efi && cmake --build --preset efi";

struct SimulateArguments {
  bool help = false;
  bool json = false;
  bool strict = false;  // firmware shortfalls are problems
  bool imageGiven = false;
  std::string imagePath;
  bool platformGiven = false;
  std::string platformPath;
  std::string dumpPath;            // --dump: configuration space after the boot, as lspci -xxxx
  std::vector<std::string> plugs;  // PORT=DEVICE, in the order given
  std::string svgPath;
};

// Takes an option's value, from "--name=value" or from the next argument.
bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& inlineValue,
               bool hasInlineValue, std::string* value) {
  if (hasInlineValue) {
    *value = inlineValue;
  } else if (*i + 1 < args.size()) {
    *value = args[++*i];
  } else {
    return false;
  }
  return !value->empty();
}

// Returns false with one line in *error for an unknown or repeated option, a
// missing image path, an empty or "-" platform path, or a second platform file.
bool ParseArguments(const std::vector<std::string>& args, SimulateArguments* parsed,
                    std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    if (isOption && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (isOption) {
      size_t equals = arg.find('=');
      std::string name = arg.substr(0, equals);
      bool hasValue = equals != std::string::npos;
      std::string value = hasValue ? arg.substr(equals + 1) : "";
      if ((name == "--help" || name == "-h" || name == "--json" || name == "--strict") &&
          hasValue) {
        *error = name + " takes no value";
        return false;
      }
      if (name == "--help" || name == "-h") {
        parsed->help = true;
      } else if (name == "--json") {
        parsed->json = true;
      } else if (name == "--strict") {
        parsed->strict = true;
      } else if (name == "--efi") {
        if (parsed->imageGiven) {
          *error = "--efi is given twice; one driver image at a time";
          return false;
        }
        if (!TakeValue(args, &i, value, hasValue, &parsed->imagePath)) {
          *error = "--efi needs the path of a driver image (" + std::string(kBuildImage) +
                   " builds build/efi/hpcpad.efi)";
          return false;
        }
        parsed->imageGiven = true;
      } else if (name == "--dump") {
        if (!parsed->dumpPath.empty()) {
          *error = "--dump is given twice; one dump file at a time";
          return false;
        }
        if (!TakeValue(args, &i, value, hasValue, &parsed->dumpPath)) {
          *error = "--dump needs the path of the file to write";
          return false;
        }
      } else if (name == "--plug") {
        std::string plug;
        if (!TakeValue(args, &i, value, hasValue, &plug)) {
          *error = "--plug needs PORT=DEVICE";
          return false;
        }
        parsed->plugs.push_back(plug);
      } else if (name == "--svg") {
        if (!TakeValue(args, &i, value, hasValue, &parsed->svgPath)) {
          *error = "--svg needs the path of the picture to write";
          return false;
        }
      } else {
        *error = "unknown option " + ShownArgument(arg) + " (" + kUsageLine + ")";
        return false;
      }
      continue;
    }
    if (arg.empty()) {
      *error = "an empty platform file name; give a path, or none for the default board";
      return false;
    }
    if (arg == "-") {
      *error =
          "standard input is not read; give the platform file's path, or none for the "
          "default board";
      return false;
    }
    if (parsed->platformGiven) {
      *error = "one platform file at a time (" + ShownArgument(parsed->platformPath) + ", then " +
               ShownArgument(arg) + ")";
      return false;
    }
    parsed->platformGiven = true;
    parsed->platformPath = arg;
  }
  return true;
}

// The image's line (it names the image), with how to build the image when
// there is none.
std::string ImageError(const std::string& path, const std::string& error) {
  std::string line = error;
  std::error_code code;
  if (!std::filesystem::exists(path, code)) {
    line += " (" + std::string(kBuildImage) + " builds build/efi/hpcpad.efi)";
  }
  return line;
}

bool WriteDumpFile(const std::string& path, const BootReport& report, std::string* error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) WriteConfigDump(report, file);
  if (file) file.close();
  if (!file) {
    *error = CannotWrite(path, ErrnoReason(errno));
    return false;
  }
  return true;
}

int Simulate(const std::vector<std::string>& args, bool inputIsAFile, std::ostream& out,
             std::ostream& err) {
  SimulateArguments parsed;
  if (std::optional<int> answered =
          AnswerCommandLine(args, ParseArguments, kPrefix, kUsage, &parsed, out, err)) {
    return *answered;
  }
  std::string error;
  // A platform on standard input is never read: booting the default board
  // then would answer a question that was not asked.
  if (!parsed.platformGiven && inputIsAFile) {
    err << kPrefix
        << "standard input is not read; give the platform file as an argument, "
           "hpcpad simulate FILE.json\n";
    return kExitUsage;
  }

  PlatformSpec platform = DefaultPlatform();
  std::vector<PlugArgument> plugs;
  if ((parsed.platformGiven && !LoadNamedPlatformFile(parsed.platformPath, &platform, &error)) ||
      !ParsePlugArguments(parsed.plugs, &plugs, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }

  BootOptions options;
  if (parsed.imageGiven && !PrepareImageBoot(parsed.imagePath, &options, &error)) {
    err << kPrefix << EscapeControls(ImageError(parsed.imagePath, error)) << "\n";
    return kExitFailed;
  }

  BootReport report = BootPlatform(platform, options);
  if (!report.error.empty()) {
    err << kPrefix << "the boot could not run: " << EscapeControls(report.error) << "\n";
    return kExitFailed;
  }
  if (!PlugDevices(plugs, report, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  if (!parsed.svgPath.empty() && !WriteSvgFile(parsed.svgPath, platform.name, report, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  if (!parsed.dumpPath.empty() && !WriteDumpFile(parsed.dumpPath, report, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  if (parsed.strict) {
    for (std::string& line : FirmwareShortfalls(report)) report.problems.push_back(std::move(line));
  }
  NoteOptions noteOptions;
  noteOptions.shortfallsAreProblems = parsed.strict;
  std::vector<std::string> notes = ReportNotes(platform, report, noteOptions);
  if (parsed.json) {
    WriteJsonReport(platform.name, report, notes, out);
  } else {
    WriteTextReport(platform.name, report, notes, out);
  }
  bool everyPlugFits = std::all_of(report.plugs.begin(), report.plugs.end(),
                                   [](const PlugReport& plug) { return plug.Fits(); });
  return report.problems.empty() && everyPlugFits ? kExitOk : kExitProblems;
}

}  // namespace

bool StandardInputIsAFile() {
  struct stat status {};
  return fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

int RunSimulateCommand(const std::vector<std::string>& args, bool inputIsAFile, std::ostream& out,
                       std::ostream& err) {
  // Nothing may escape as a crash: anything unforeseen is one line and a
  // failed status.
  try {
    return Simulate(args, inputIsAFile, out, err);
  } catch (const std::exception& e) {
    err << kPrefix << "internal error: " << EscapeControls(e.what()) << "\n";
  } catch (...) {
    err << kPrefix << "internal error\n";
  }
  return kExitFailed;
}
