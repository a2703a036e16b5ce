// hpcpad platform: prints the built-in default board as a platform file, the
// starting point for describing a board of one's own. `hpcpad simulate`
// without a file boots this same board.
#include <ostream>
#include <string>
#include <vector>

#include "sim/platform/default_platform.h"
#include "tools/commands/commands.h"
#include "tools/platform/platform_file.h"
#include "tools/text/shown_text.h"

namespace {

constexpr const char* kUsage =
    "usage: hpcpad platform\n"
    "Prints the built-in default board as a platform file (docs/platform-format.md).\n";

}  // namespace

int RunPlatformCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  if (!args.empty()) {
    err << "hpcpad platform: takes no arguments, got " << ShownArgument(args[0]) << "\n";
    return 2;
  }
  out << FormatPlatformText(DefaultPlatform());
  out.flush();
  return out ? 0 : 1;
}
