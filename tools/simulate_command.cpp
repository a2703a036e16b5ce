// Skeleton: replaced by the full command.
#include <ostream>

#include "tools/commands.h"

int RunSimulateCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "hpcpad: simulate is not built yet\n";
  return 1;
}
