// hpcpad simulate: boots a platform
// (a file, or the built-in default) with the linked-in driver core or with a
// driver image, and reports the root controllers, the hierarchy and every
// padding request's reserve.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "sim/platform/default_platform.h"
#include "tools/commands/command_line.h"
#include "tools/commands/command_outputs.h"
#include "tools/commands/command_table.h"
#include "tools/commands/commands.h"
#include "tools/commands/platform_operand.h"
#include "tools/fit/plug.h"
#include "tools/image/efi_boot.h"
#include "tools/lspci/config_dump.h"
#include "tools/platform/platform_file.h"
#include "tools/report/report.h"
#include "tools/report/report_notes.h"
#include "tools/report/svg_report.h"
#include "tools/text/shown_text.h"

namespace {

// Opens the lines that Simulate writes to standard error itself and is handed to RefuseCommandLine
// for the others, so a message names the command it came from.
constexpr const char* kPrefix = "hpcpad simulate: ";
constexpr const char* kBuildImage = "cmake --preset efi && cmake --build --preset efi";

// The table from which kSimulateUsage builds its option list. The names here must match the
// strings Simulate and WriteOutputs pass to Has, Value and Values.
constexpr OptionSpec kOptions[] = {
    {"--json", nullptr, "the same facts as one JSON object"},
    {"--strict", nullptr,
     "a hot-plug port of a dumped machine where hpcpad reserves less than the machine's "
     "firmware did is a problem, not a note"},
    {"--efi", "IMAGE", "load and call the .efi image"},
    {"--dump", "FILE",
     "write every function's configuration space after the boot to FILE as lspci -xxxx does "
     "(lspci -F FILE reads it)",
     kOutputPath},
    {"--plug", "PORT=DEVICE",
     "after the boot, hot-add the device (a device file or an lspci dump) into the hot-plug port "
     "(bb:dd.f or its name) and say for each resource whether it fits",
     kRepeatable},
    {"--svg", "FILE",
     "draw the tree, the reserves beside the needs and the apertures' use as a picture",
     kOutputPath},
};

}  // namespace

const CommandUsage kSimulateUsage = {
    Options(kOptions), "[PLATFORM.json]",
    "Boots PLATFORM.json (without it, the built-in default board, the same as\n"
    "examples/default.json) with the driver linked into the tool, or with the\n"
    "driver image IMAGE, and reports the root controllers, each root bridge's\n"
    "tree with every reserve, notes, problems and the driver's reads.\n",
    "Exit status: 0 a clean boot, 3 the report lists problems or a plugged\n"
    "device does not fit, 1 the file or image cannot be used, 2 a wrong command\n"
    "line. docs/report.md explains the report.\n"};

namespace {

// The image's line (it names the image), with how to build the image when
// there is none.
std::string ImageError(const std::string& path, const std::string& error) {
  // The hint is added only when nothing exists at path; an image that is there but cannot be used
  // keeps its error unchanged, since building would not explain that failure.
  std::string line = error;
  // With an error_code argument exists reports a file system error through it instead of throwing,
  // so a bad path still ends in one error line.
  std::error_code code;
  if (!std::filesystem::exists(path, code)) {
    line += " (" + std::string(kBuildImage) + " builds build/efi/hpcpad.efi)";
  }
  return line;
}

// Builds the dump in memory, because Stage takes the whole text of a file.
std::string ConfigDumpText(const BootReport& report) {
  std::ostringstream text;
  WriteConfigDump(report, text);
  return text.str();
}

// The picture and the dump, staged together once the boot is done.
bool WriteOutputs(const CommandLine& line, const std::string& platformName,
                  const BootReport& report, std::ostream& out, std::string* error) {
  // An option that was not given counts as success. The && chain stops at the first failure, so
  // Commit is reached only after every requested output has been staged; a dump that cannot be
  // staged therefore also keeps the picture from being committed.
  OutputFiles outputs;
  return (!line.Has("--svg") ||
          outputs.Stage(line.Value("--svg"), SvgReport(platformName, report), error)) &&
         (!line.Has("--dump") ||
          outputs.Stage(line.Value("--dump"), ConfigDumpText(report), error)) &&
         outputs.Commit(out, error);
}

// Runs the command from its arguments to its exit status. The cheap checks of the command line
// come first, then the reading of the input files, the boot, the plugging, the output files and
// last the report. Each failure returns at once, so standard output gets no report from a run that
// failed.
int Simulate(const CommandLine& line, CommandIo& io) {
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  std::string error, platformPath;
  // The || stops at the first failure, so error holds the message of the check that refused the
  // line.
  if (!ReadPlatformOperand(line, &platformPath, &error) ||
      !CheckPlugTexts(line.Values("--plug"), &error)) {
    return RefuseCommandLine(err, kPrefix, error);
  }
  // Remembered because the path decides two things below: whether a file on standard input is
  // refused and whether a platform file is loaded over the default.
  bool platformGiven = !platformPath.empty();
  // A platform on standard input is never read: booting the default board
  // then would answer a question that was not asked.
  if (!platformGiven && io.inputIsAFile) {
    err << kPrefix
        << "standard input is not read; give the platform file as an argument, "
           "hpcpad simulate FILE.json\n";
    return kExitUsage;
  }
  // The files named here before they are read, the device files once the
  // plugs are read.
  const std::string& imagePath = line.Value("--efi");
  // Run before anything is loaded, so an output path that clashes with an input is refused while
  // the input is still untouched. Without a platform operand or --efi the path handed over here is
  // empty.
  if (!CheckOutputs(line, {{"the platform file", platformPath}, {"--efi", imagePath}}, out,
                    &error)) {
    return RefuseCommandLine(err, kPrefix, error);
  }

  // Stays in use as it is when no platform file was named; otherwise the load below gets it to
  // fill.
  PlatformSpec platform = DefaultPlatform();
  std::vector<PlugArgument> plugs;
  if ((platformGiven && !LoadNamedPlatformFile(platformPath, &platform, &error)) ||
      !ParsePlugArguments(line.Values("--plug"), &plugs, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // The second output check. The device paths are known only once ParsePlugArguments has split the
  // PORT=DEVICE texts, so they could not be part of the first one.
  if (!CheckOutputs(line, PlugInputs(plugs), out, &error)) {
    return RefuseCommandLine(err, kPrefix, error);
  }

  BootOptions options;
  // Without --efi the options keep their defaults and the linked-in driver boots. With it,
  // PrepareImageBoot sets the entry point and the hook that restores the image before it runs.
  if (line.Has("--efi") && !PrepareImageBoot(imagePath, &options, &error)) {
    err << kPrefix << EscapeControls(ImageError(imagePath, error)) << "\n";
    return kExitFailed;
  }

  BootReport report = BootPlatform(platform, options);
  if (!report.error.empty()) {
    err << kPrefix << "the boot could not run: " << EscapeControls(report.error) << "\n";
    return kExitFailed;
  }
  // Ports are looked up only now because a PORT text is matched against the booted tree in the
  // report.
  if (!ResolvePlugPorts(plugs, report, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // Must follow the lookup: one port can be given once by address and once by name, and two such
  // texts are seen to be the same port only after both are resolved.
  if (!CheckPortsDiffer(plugs, &error)) return RefuseCommandLine(err, kPrefix, error);
  if (!PlugDevices(plugs, report, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // Comes after PlugDevices, so the picture and the dump are made from the report with the plugged
  // devices. They are written even when the run ends with kExitProblems.
  if (!WriteOutputs(line, platform.name, report, out, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // Adding the shortfalls to report.problems is what makes --strict change the exit status: a boot
  // with no other problem and one shortfall returns kExitProblems instead of kExitOk.
  if (line.Has("--strict")) {
    for (std::string& shortfall : FirmwareShortfalls(report)) {
      BootProblem problem;
      problem.kind = ProblemKind::FirmwareShortfall;
      problem.detail = std::move(shortfall);
      report.problems.push_back(std::move(problem));
    }
  }
  NoteOptions noteOptions;
  noteOptions.shortfallsAreProblems = line.Has("--strict");
  std::vector<std::string> notes = ReportNotes(platform, report, noteOptions);
  // An output sent to standard output takes precedence over --json, as a report mixed into it
  // would spoil the file.
  if (OutputTakesStandardOutput(line)) {
    // Standard output holds that file; the status still tells the outcome.
  } else if (line.Has("--json")) {
    WriteJsonReport(platform.name, report, notes, out);
  } else {
    WriteTextReport(platform.name, report, notes, out);
  }
  // all_of is true for an empty list, so without --plug the problems alone decide the status.
  bool everyPlugFits = std::all_of(report.plugs.begin(), report.plugs.end(),
                                   [](const PlugReport& plug) { return plug.Fits(); });
  return report.problems.empty() && everyPlugFits ? kExitOk : kExitProblems;
}

}  // namespace

// True only for a regular file with content. A terminal, a pipe, /dev/null or an empty file gives
// false, as does a standard input that fstat cannot examine, so a run from a script with no
// redirected file is not refused.
bool StandardInputIsAFile() {
  struct stat status {};
  return fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

int SimulateCommand(const CommandLine& line, CommandIo& io) { return Simulate(line, io); }
