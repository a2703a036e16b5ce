#include "tools/commands/platform_operand.h"

#include "tools/text/shown_text.h"

bool ReadPlatformOperand(const CommandLine& line, std::string* platformPath, std::string* error) {
  for (const std::string& arg : line.operands) {
    if (arg.empty()) {
      *error = "an empty platform file name; give a path, or none for the default board";
      return false;
    }
    if (arg == "-") {
      *error =
          "standard input is not read; give the platform file's path, or none for the "
          "default board";
      return false;
    }
    if (!platformPath->empty()) {
      *error = "one platform file at a time (" + ShownArgument(*platformPath) + ", then " +
               ShownArgument(arg) + ")";
      return false;
    }
    *platformPath = arg;
  }
  return true;
}
