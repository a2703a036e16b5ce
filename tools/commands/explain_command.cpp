// hpcpad explain [--json] PORT [PLATFORM.json]: boots a platform (a file, or
// the built-in default) with the linked-in driver and tells, from the
// driver's own recorded decisions, why PORT gets the reserve it gets.
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "sim/platform/default_platform.h"
#include "tools/commands/command_line.h"
#include "tools/commands/commands.h"
#include "tools/explain/port_explanation.h"
#include "tools/fit/plug.h"
#include "tools/platform/platform_file.h"
#include "tools/text/shown_text.h"

namespace {

constexpr const char* kPrefix = "hpcpad explain: ";
constexpr const char* kUsageLine = "usage: hpcpad explain [--json] PORT [PLATFORM.json]";
constexpr const char* kUsage =
    "usage: hpcpad explain [--json] PORT [PLATFORM.json]\n"
    "Boots PLATFORM.json (without it, the built-in default board) with the driver\n"
    "linked into the tool and tells, one step a line and from the driver's own\n"
    "decisions, why PORT gets its reserve: the policy's sources and the bytes\n"
    "read, the cache, the climb, the census, each division and the answer; or\n"
    "why it gets none. PORT is bb:dd.f (0000: or 0001: before it for the root\n"
    "bridge) or the port's name, as --plug takes it.\n"
    "  --json        the same steps as JSON records\n"
    "Exit status: 0 explained, 1 the file cannot be used or PORT names no one\n"
    "function, 2 a wrong command line. docs/report.md explains every step.\n";

struct ExplainArguments {
  bool help = false;
  bool json = false;
  std::vector<std::string> positional;  // PORT, then PLATFORM.json
};

bool ParseArguments(const std::vector<std::string>& args, ExplainArguments* parsed,
                    std::string* error) {
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    if (isOption && arg == "--") {
      optionsEnded = true;
    } else if (isOption && (arg == "--help" || arg == "-h")) {
      parsed->help = true;
    } else if (isOption && arg == "--json") {
      parsed->json = true;
    } else if (isOption) {
      *error = "unknown option " + ShownArgument(arg) + " (" + kUsageLine + ")";
      return false;
    } else if (arg.empty()) {
      *error = "an empty argument; give PORT, then the platform file or none";
      return false;
    } else {
      parsed->positional.push_back(arg);
    }
  }
  if (parsed->help) return true;
  if (parsed->positional.empty()) {
    *error = std::string("give the port to explain (") + kUsageLine + ")";
    return false;
  }
  if (parsed->positional.size() > 2) {
    *error = "one port and one platform file at a time (" + std::string(kUsageLine) + ")";
    return false;
  }
  return true;
}

int Explain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ExplainArguments parsed;
  if (std::optional<int> answered =
          AnswerCommandLine(args, ParseArguments, kPrefix, kUsage, &parsed, out, err)) {
    return *answered;
  }
  std::string error;
  PlatformSpec platform = DefaultPlatform();
  if (parsed.positional.size() == 2 &&
      !LoadNamedPlatformFile(parsed.positional[1], &platform, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  DecisionLog log;
  BootReport report = BootExplained(platform, BootOptions{}, &log);
  if (!report.error.empty()) {
    err << kPrefix << "the boot could not run: " << EscapeControls(report.error) << "\n";
    return kExitFailed;
  }
  BootNodeReport* node = FindNamedPort(parsed.positional[0], report, "port", &error);
  if (node == nullptr) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  PortExplanation explanation = ExplainPort(report, log, *node);
  if (parsed.json) {
    out << ExplanationJson(explanation)
               .dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace)
        << "\n";
  } else {
    WriteExplanationText(explanation, out);
  }
  return kExitOk;
}

}  // namespace

int RunExplainCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Explain(args, out, err);
  } catch (const std::exception& e) {
    err << kPrefix << "internal error: " << EscapeControls(e.what()) << "\n";
  } catch (...) {
    err << kPrefix << "internal error\n";
  }
  return kExitFailed;
}
