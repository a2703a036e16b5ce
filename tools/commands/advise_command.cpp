// hpcpad advise: settings with which every listed device fits at its port at
// once, raised from the board's own, as the platform-file fields to change,
// checked by simulating the advised platform again.
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/boot/boot.h"
#include "sim/platform/default_platform.h"
#include "tools/commands/command_line.h"
#include "tools/commands/command_outputs.h"
#include "tools/commands/command_table.h"
#include "tools/commands/commands.h"
#include "tools/commands/platform_operand.h"
#include "tools/fit/advise.h"
#include "tools/fit/plug.h"
#include "tools/fit/plug_report.h"
#include "tools/platform/platform_file.h"
#include "tools/report/svg_report.h"
#include "tools/text/shown_text.h"

namespace {

constexpr int kExitNoSetting = kExitProblems;  // no setting makes every device fit

constexpr const char* kPrefix = "hpcpad advise: ";

// RunCommand parses by this table and the help text is built from it. kOutputPath on -o and --svg
// is what makes line.Outputs() return them, so an output option without that mark would miss the
// shared-file checks and the test for standard output.
constexpr OptionSpec kOptions[] = {
    {"--json", nullptr, "the same facts as one JSON object"},
    {"--smallest", nullptr,
     "search every amount down to the smallest that fits; a warning names each port whose "
     "reserve that shrinks"},
    {"-o", "FILE", "write the advised platform file", kOutputPath},
    {"--svg", "FILE", "draw the check's tree, the reserves beside the needs, as a picture",
     kOutputPath},
    {"--plug", "PORT=DEVICE",
     "a device (a device file or an lspci dump) for the hot-plug port (bb:dd.f or its name); at "
     "least one, unless --match-firmware is given",
     kRepeatable},
    {"--match-firmware", nullptr,
     "give every hot-plug port of an imported board at least the reserve the machine's "
     "firmware gave it"},
};

}  // namespace

// The extern declaration in commands.h gives this const object external linkage; without it the
// command table could not take its address.
const CommandUsage kAdviseUsage = {
    Options(kOptions), "[PLATFORM.json]",
    "Finds settings of PLATFORM.json (without it, the built-in default board)\n"
    "with which every device fits at its port at once: starting from the\n"
    "board's own, it only raises amounts and changes as few fields as it can\n"
    "(the amounts, the hot-plug switches, 64-bit prefetchable memory, the\n"
    "overrides). It prints the platform-file fields to change, every hot-plug\n"
    "port's reserve before -> after, and checks the advice by simulating the\n"
    "advised platform again with the devices plugged.\n",
    "Exit status: 0 every device fits with the advice, 3 not every device can\n"
    "fit, 1 a file that cannot be used, 2 a wrong command line.\n"
    "docs/device-format.md explains the advice.\n"};

namespace {

// Whether the plugs name different ports of the platform as it boots, a port
// and its name alike; false with one line in *error. A port that cannot be
// found is left for the advice to report.
bool PortsDifferOnTheBoard(const PlatformSpec& platform, std::vector<PlugArgument> plugs,
                           std::string* error) {
  // plugs came in by value, so resolving works on a copy and the caller's list stays as it was
  // parsed.
  BootReport report = BootPlatform(platform, {});
  std::string unresolved;
  // True here also means "not judged": *error stays untouched and Advise goes on to
  // AdviseSettings. Returning false would end in a command-line refusal with an empty message.
  if (!report.error.empty() || !ResolvePlugPorts(plugs, report, &unresolved)) return true;
  return CheckPortsDiffer(plugs, error);
}

void WriteText(const std::string& name, const Advice& advice, std::ostream& out) {
  out << "Platform: " << EscapeControls(name) << "\n";
  // Reasons decide between the two texts for an empty change list: with reasons, nothing helps;
  // without them, nothing is needed. Changes and reasons may also come together, and then both
  // lists are printed.
  if (advice.changes.empty() && !advice.reasons.empty()) {
    out << "Change nothing.\n";
  } else if (advice.changes.empty()) {
    out << "Change nothing: every device fits with the settings as they are.\n";
  } else {
    out << "Change " << advice.changes.size() << (advice.changes.size() == 1 ? " field" : " fields")
        << " of the platform file:\n";
    for (const FieldChange& change : advice.changes) {
      // FieldValue gives the JSON form of the field, the same one WriteJson stores, so both
      // reports show a value alike.
      out << "  " << change.key << ": " << FieldValue(change.key, change.before).dump() << " -> "
          << FieldValue(change.key, change.after).dump() << "\n";
    }
  }
  if (!advice.reasons.empty()) {
    out << "\nNo setting makes every device fit:\n";
    for (const std::string& reason : advice.reasons)
      out << "  - " << EscapeControls(reason) << "\n";
  }
  for (const std::string& warning : advice.warnings) {
    out << "warning: " << EscapeControls(warning) << "\n";
  }
  out << "\nReserves of the hot-plug ports, before -> after: " << advice.reserves.size() << "\n";
  for (const ReserveChange& change : advice.reserves) {
    out << "  " << EscapeControls(change.after.label) << ": " << ReserveChangeText(change) << "\n";
  }
  // The line is left open on purpose: WritePlugSection writes directly after this text.
  out << "\nCheck: simulated again with the advised values";
  WritePlugSection(advice.check, out);
  // The first index is whether the firmware's reserves were matched, the second whether the advice
  // fits. For example, matched but not fitting picks verdicts[1][0], the text that names both
  // devices and reserves.
  const char* verdicts[2][2] = {{"Not every device fits.", "Every device fits."},
                                {"Not every device fits and not every hot-plug port holds the "
                                 "firmware's reserve.",
                                 "Every device fits and every hot-plug port holds at least the "
                                 "firmware's reserve."}};
  out << "\n" << verdicts[advice.matchedFirmware ? 1 : 0][advice.fits ? 1 : 0] << "\n";
  // These problems do not change the verdict above or the exit status, which both follow
  // advice.fits alone.
  if (!advice.check.problems.empty()) {
    out << "Problems of the advised boot: " << advice.check.problems.size() << "\n";
    for (const std::string& problem : ProblemTexts(advice.check.problems)) {
      out << "  - " << EscapeControls(problem) << "\n";
    }
  }
}

// Carries the same advice as WriteText. ordered_json keeps the keys in the order they are inserted
// here, so moving a statement changes the output.
void WriteJson(const std::string& name, const Advice& advice, std::ostream& out) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["platform"] = name;
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const FieldChange& change : advice.changes) {
    changes.push_back({{"key", change.key},
                       {"before", FieldValue(change.key, change.before)},
                       {"after", FieldValue(change.key, change.after)}});
  }
  root["changes"] = std::move(changes);
  root["fits"] = advice.fits;
  root["reasons"] = advice.reasons;
  root["warnings"] = advice.warnings;
  // The names stand in the order of the amounts and firmware arrays, since one index r reads them
  // all. If kPlugResources grows, a name must be added here, or the missing entries are null
  // pointers.
  constexpr const char* kKeys[kPlugResources] = {"buses", "memory", "prefetchable", "io"};
  nlohmann::ordered_json reserves = nlohmann::ordered_json::array();
  for (const ReserveChange& change : advice.reserves) {
    nlohmann::ordered_json port = {{"port", change.after.label}};
    for (size_t r = 0; r < kPlugResources; ++r) {
      port[kKeys[r]] = {{"before", change.before.amounts[r]}, {"after", change.after.amounts[r]}};
      // The key is left out when the firmware's reserve is unknown, so that a reader can tell this
      // from a reserve of zero.
      if (change.after.firmwareKnown) port[kKeys[r]]["firmware"] = change.after.firmware[r];
    }
    reserves.push_back(std::move(port));
  }
  root["reserves"] = std::move(reserves);
  root["check"] = PlugsJson(advice.check);
  root["problems"] = ProblemTexts(advice.check.problems);
  out << root.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

// Checks run from cheap to costly: the command line, the files, the ports, then the advice. Files
// are committed before the report is written, so a failed write leaves an error and no report.
int Advise(const CommandLine& line, CommandIo& io) {
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  std::string error;
  std::string platformPath;
  if (!ReadPlatformOperand(line, &platformPath, &error) ||
      !CheckPlugTexts(line.Values("--plug"), &error)) {
    return RefuseCommandLine(err, kPrefix, error);
  }
  // No plugs at all is valid with --match-firmware, where the reserves alone give the advice
  // something to reach.
  if (line.Values("--plug").empty() && !line.Has("--match-firmware")) {
    return RefuseCommandLine(
        err, kPrefix,
        "needs --plug PORT=DEVICE or --match-firmware (" + UsageLine(*FindCommand("advise")) + ")");
  }
  // The platform file before it is read, the device files once the plugs are
  // read.
  if (!CheckOutputs(line, {{"the platform file", platformPath}}, out, &error)) {
    return RefuseCommandLine(err, kPrefix, error);
  }
  // The default board stays in place when no operand was given; otherwise the load fills it in. A
  // failed load also skips reading the device files, so just one error is reported.
  PlatformSpec platform = DefaultPlatform();
  std::vector<PlugArgument> plugs;
  if ((!platformPath.empty() && !LoadNamedPlatformFile(platformPath, &platform, &error)) ||
      !ParsePlugArguments(line.Values("--plug"), &plugs, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // Both checks need what was just read: the ports are compared on the booted board, and the
  // device paths are known only after parsing. With --svg gpu.json and --plug PORT=gpu.json, the
  // second check refuses before anything is written, with status 2.
  if (!PortsDifferOnTheBoard(platform, plugs, &error) ||
      !CheckOutputs(line, PlugInputs(plugs), out, &error)) {
    return RefuseCommandLine(err, kPrefix, error);
  }
  Advice advice;
  AdviseOptions options;
  options.smallest = line.Has("--smallest");
  options.matchFirmware = line.Has("--match-firmware");
  // False means that no advice could be worked out, which is status 1. Advice under which some
  // device still does not fit returns true with advice.fits false, and ends in status 3.
  if (!AdviseSettings(platform, plugs, options, &advice, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // The || chain stages each requested file first and reaches Commit only when every Stage
  // succeeded, so an error in the second file keeps the first from being put in place. The files
  // are written even when advice.fits is false.
  OutputFiles outputs;
  if ((line.Has("--svg") &&
       !outputs.Stage(line.Value("--svg"), SvgReport(platform.name, advice.check), &error)) ||
      (line.Has("-o") &&
       !outputs.Stage(line.Value("-o"), FormatPlatformText(advice.advised), &error)) ||
      !outputs.Commit(out, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  // This comes before --json: with "--json -o -" the platform file alone goes to standard output,
  // as a report after it would spoil the file.
  if (OutputTakesStandardOutput(line)) {
    // Standard output holds that file; the status still tells the outcome.
  } else if (line.Has("--json")) {
    WriteJson(platform.name, advice, out);
  } else {
    WriteText(platform.name, advice, out);
  }
  return advice.fits ? kExitOk : kExitNoSetting;
}

}  // namespace

int AdviseCommand(const CommandLine& line, CommandIo& io) { return Advise(line, io); }
