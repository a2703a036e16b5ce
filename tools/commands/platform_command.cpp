// hpcpad platform: prints the built-in default board as a platform file, the
// starting point for describing a board of one's own. `hpcpad simulate`
// without a file boots this same board.
#include <ostream>
#include <string>
#include <vector>

#include "sim/platform/default_platform.h"
#include "tools/commands/command_line.h"
#include "tools/commands/commands.h"
#include "tools/platform/platform_file.h"
#include "tools/text/shown_text.h"

const CommandUsage kPlatformUsage = {
    {},
    "",
    "Prints the built-in default board as a platform file (docs/platform-format.md).\n",
    ""};

int PlatformCommand(const CommandLine& line, CommandIo& io) {
  if (!line.operands.empty()) {
    return RefuseCommandLine(
        io.err, "hpcpad platform: ", "takes no arguments, got " + ShownArgument(line.operands[0]));
  }
  io.out << FormatPlatformText(DefaultPlatform());
  io.out.flush();
  return io.out ? kExitOk : kExitFailed;
}
