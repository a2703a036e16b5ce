// hpcpad explain: boots a platform (a file, or the built-in default) with the
// linked-in driver and tells, from the driver's own recorded decisions, why
// a port gets the reserve it gets.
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

constexpr OptionSpec kOptions[] = {
    {"--json", nullptr, "the same steps as JSON records"},
};

}  // namespace

const CommandUsage kExplainUsage = {
    Options(kOptions), "PORT [PLATFORM.json]",
    "Boots PLATFORM.json (without it, the built-in default board) with the driver\n"
    "linked into the tool and tells, one step a line and from the driver's own\n"
    "decisions, why PORT gets its reserve: the policy's sources and the bytes\n"
    "read, the cache, the climb, the census, each division and the answer; or\n"
    "why it gets none. PORT is bb:dd.f (0000: or 0001: before it for the root\n"
    "bridge) or the port's name, as --plug takes it.\n",
    "Exit status: 0 explained, 1 the file cannot be used or PORT names no one\n"
    "function, 2 a wrong command line. docs/report.md explains every step.\n"};

int ExplainCommand(const CommandLine& line, CommandIo& io) {
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  const std::vector<std::string>& operands = line.operands;
  if (operands.empty()) {
    return RefuseCommandLine(err, kPrefix,
                             "give the port to explain (usage: hpcpad explain [--json] PORT "
                             "[PLATFORM.json])");
  }
  if (operands.size() > 2) {
    return RefuseCommandLine(err, kPrefix, "one port and one platform file at a time");
  }
  for (const std::string& operand : operands) {
    if (operand.empty() || operand == "-") {
      return RefuseCommandLine(err, kPrefix,
                               "give PORT and a platform file's path (or none for the default "
                               "board); standard input is not read");
    }
  }
  std::string error;
  PlatformSpec platform = DefaultPlatform();
  if (operands.size() == 2 && !LoadNamedPlatformFile(operands[1], &platform, &error)) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  DecisionLog log;
  BootReport report = BootExplained(platform, BootOptions{}, &log);
  if (!report.error.empty()) {
    err << kPrefix << "the boot could not run: " << EscapeControls(report.error) << "\n";
    return kExitFailed;
  }
  BootNodeReport* node = FindNamedPort(operands[0], report, "port", &error);
  if (node == nullptr) {
    err << kPrefix << EscapeControls(error) << "\n";
    return kExitFailed;
  }
  PortExplanation explanation = ExplainPort(report, log, *node);
  if (line.Has("--json")) {
    out << ExplanationJson(explanation)
               .dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace)
        << "\n";
  } else {
    WriteExplanationText(explanation, out);
  }
  return kExitOk;
}
