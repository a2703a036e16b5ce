// hpcpad advise [--json] [--svg FILE] --plug PORT=DEVICE... [PLATFORM.json]:
// the smallest setup amounts with which every listed device fits at its port
// at once, as the platform-file fields to change, checked by simulating the
// advised platform again.
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/platform/default_platform.h"
#include "tools/commands/command_line.h"
#include "tools/commands/commands.h"
#include "tools/commands/plug_inputs.h"
#include "tools/files/output_files.h"
#include "tools/fit/advise.h"
#include "tools/fit/plug.h"
#include "tools/fit/plug_report.h"
#include "tools/platform/platform_file.h"
#include "tools/report/svg_report.h"
#include "tools/text/shown_text.h"

namespace {

constexpr int kExitNoSetting = kExitProblems;  // no setting makes every device fit

constexpr const char* kPrefix = "hpcpad advise: ";
constexpr const char* kUsageLine =
    "usage: hpcpad advise [--json] [--svg FILE] --plug PORT=DEVICE... [PLATFORM.json]";
constexpr const char* kUsage =
    "usage: hpcpad advise [--json] [--svg FILE] --plug PORT=DEVICE... [PLATFORM.json]\n"
    "Finds the smallest setup amounts of PLATFORM.json (without it, the built-in\n"
    "default board) with which every device fits at its port at once, prints\n"
    "the platform-file fields to change, and checks them by simulating the\n"
    "advised platform again with the devices plugged.\n"
    "  --plug PORT=DEVICE  a device (a device file or an lspci dump) for the\n"
    "                hot-plug port (bb:dd.f or its name); repeatable, at least one\n"
    "  --json        the same facts as one JSON object\n"
    "  --svg FILE    draw the check's tree, the reserves beside the needs, as a\n"
    "                picture (-: standard output, instead of the advice)\n"
    "Exit status: 0 every device fits with the advice, 3 not every device can\n"
    "fit, 1 a file that cannot be used, 2 a wrong command line.\n"
    "docs/device-format.md explains the advice.\n";

struct AdviseArguments {
  bool help = false;
  bool json = false;
  std::string svgPath;
  std::string platformPath;
  std::vector<std::string> plugs;
};

bool ParseArguments(const std::vector<std::string>& args, AdviseArguments* parsed,
                    std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed->help = true;
    } else if (arg == "--json") {
      parsed->json = true;
    } else if (arg == "--plug" || arg == "--svg") {
      if (i + 1 == args.size() || args[i + 1].empty()) {
        *error = arg + (arg == "--plug" ? " needs PORT=DEVICE" : " needs the path of the picture");
        return false;
      }
      (arg == "--plug" ? parsed->plugs.emplace_back() : parsed->svgPath) = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + ShownArgument(arg) + " (" + kUsageLine + ")";
      return false;
    } else if (parsed->platformPath.empty()) {
      parsed->platformPath = arg;
    } else {
      *error = "one platform file at a time";
      return false;
    }
  }
  if (parsed->plugs.empty() && !parsed->help) {
    *error = std::string("give at least one --plug PORT=DEVICE (") + kUsageLine + ")";
    return false;
  }
  return true;
}

void WriteText(const std::string& name, const Advice& advice, std::ostream& out) {
  out << "Platform: " << EscapeControls(name) << "\n";
  if (advice.changes.empty() && !advice.reasons.empty()) {
    out << "Change nothing.\n";
  } else if (advice.changes.empty()) {
    out << "Change nothing: the settings are already the smallest that fit.\n";
  } else {
    out << "Change " << advice.changes.size() << (advice.changes.size() == 1 ? " field" : " fields")
        << " of the platform file:\n";
    for (const FieldChange& change : advice.changes) {
      out << "  " << change.key << ": " << FieldValue(change.key, change.before).dump() << " -> "
          << FieldValue(change.key, change.after).dump() << "\n";
    }
  }
  if (!advice.reasons.empty()) {
    out << "\nNo setting makes every device fit:\n";
    for (const std::string& reason : advice.reasons)
      out << "  - " << EscapeControls(reason) << "\n";
  }
  out << "\nCheck: simulated again with the advised values";
  WritePlugSection(advice.check, out);
  out << "\n" << (advice.fits ? "Every device fits." : "Not every device fits.") << "\n";
  if (!advice.check.problems.empty()) {
    out << "Problems of the advised boot: " << advice.check.problems.size() << "\n";
    for (const std::string& problem : advice.check.problems) {
      out << "  - " << EscapeControls(problem) << "\n";
    }
  }
}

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
  root["check"] = PlugsJson(advice.check);
  root["problems"] = advice.check.problems;
  out << root.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

int Advise(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  AdviseArguments parsed;
  if (std::optional<int> answered =
          AnswerCommandLine(args, ParseArguments, kPrefix, kUsage, &parsed, out, err)) {
    return *answered;
  }
  std::string error;
  PlatformSpec platform = DefaultPlatform();
  std::vector<PlugArgument> plugs;
  if ((!parsed.platformPath.empty() &&
       !LoadNamedPlatformFile(parsed.platformPath, &platform, &error)) ||
      !ParsePlugArguments(parsed.plugs, &plugs, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  std::vector<NamedPath> inputs = PlugInputs(plugs);
  inputs.push_back({"the platform file", parsed.platformPath});
  if (!RefuseSharedFiles({{"--svg", parsed.svgPath}}, inputs, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitUsage;
  }
  Advice advice;
  if (!AdviseSettings(platform, plugs, &advice, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  OutputFiles outputs;
  if ((!parsed.svgPath.empty() &&
       !outputs.Stage(parsed.svgPath, SvgReport(platform.name, advice.check), &error)) ||
      !outputs.Commit(out, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  if (TakesStandardOutput({parsed.svgPath})) {
    // Standard output holds that file; the status still tells the outcome.
  } else if (parsed.json) {
    WriteJson(platform.name, advice, out);
  } else {
    WriteText(platform.name, advice, out);
  }
  return advice.fits ? kExitOk : kExitNoSetting;
}

}  // namespace

int RunAdviseCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Advise(args, out, err);
  } catch (const std::exception& e) {
    err << kPrefix << "internal error: " << EscapeControls(e.what()) << "\n";
  } catch (...) {
    err << kPrefix << "internal error\n";
  }
  return kExitFailed;
}
