// Skeleton: replaced by the full command.
#include <ostream>

#include "tools/commands.h"

int RunDevpathCommand(const std::vector<std::string>&, std::istream&, std::ostream&,
                      std::ostream& err) {
  err << "hpcpad: devpath is not built yet\n";
  return 1;
}
