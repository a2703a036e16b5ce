// What every hpcpad command shares: its exit statuses, and the answer to a
// wrong command line or to --help before the command runs.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/text/shown_text.h"

inline constexpr int kExitOk = 0;
// A file, an image or an output that cannot be used, or a boot that cannot run.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;  // a wrong command line
// The command ran, and what it reports is not clean: a boot with problems, a
// plugged device that does not fit, no setting that makes every device fit.
inline constexpr int kExitProblems = 3;

// Parses args into parsed with parse (bool(args, Arguments*, std::string*
// error)). Returns the status when the command line is already answered: a
// wrong one as one line on err, starting with prefix (kExitUsage), or --help
// as usage on out (kExitOk). Returns nullopt when the command should run.
template <typename Arguments, typename Parse>
std::optional<int> AnswerCommandLine(const std::vector<std::string>& args, Parse parse,
                                     const char* prefix, const char* usage, Arguments* parsed,
                                     std::ostream& out, std::ostream& err) {
  std::string error;
  if (!parse(args, parsed, &error)) {
    err << prefix << EscapeControls(error) << "\n";
    return kExitUsage;
  }
  if (parsed->help) {
    out << usage;
    return kExitOk;
  }
  return std::nullopt;
}
