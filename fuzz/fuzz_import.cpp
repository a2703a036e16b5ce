// hpcpad import on arbitrary bytes as an lspci file (standard input); an
// input whose length is 1, 2 or 3 past a multiple of 8 runs with --chipset
// 3, 4 or 5. The command must refuse with exactly one line "hpcpad import:
// -:LINE: ...", status 1 and nothing on standard output, or write a platform
// file that the platform-file reader accepts, with every line on standard
// error a notice about the input; a platform it writes of up to 32 functions
// is booted, which must run and leave only the driver's buffers.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sim/boot/boot.h"
#include "tools/commands/commands.h"
#include "tools/platform/platform_file.h"

namespace {

// Larger trees are imported and read back but not booted, to keep an input fast.
constexpr size_t kMaxBootedFunctions = 32;
constexpr const char* kRefusalPrefix = "hpcpad import: -:";
constexpr const char* kNoticePrefix = "hpcpad import: -: ";

size_t CountFunctions(const std::vector<PciNodeSpec>& nodes) {
  size_t count = nodes.size();
  for (const PciNodeSpec& node : nodes) count += CountFunctions(node.children);
  return count;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Arguments(size_t size) {
  static const char* const kChipsets[] = {"3", "4", "5"};
  const size_t choice = size % 8;
  if (choice == 0 || choice > 3) return {"-"};
  return {"--chipset", kChipsets[choice - 1], "-"};
}

// "hpcpad import: -:LINE: message", LINE a number from 1.
void RequireRefusal(const std::string& err) {
  Require(!err.empty() && err.back() == '\n', "a refusal does not end its line");
  const std::string line = err.substr(0, err.size() - 1);
  Require(line.find('\n') == std::string::npos, "a refusal is more than one line");
  Require(line.rfind(kRefusalPrefix, 0) == 0, "a refusal does not name the command and input");
  size_t at = std::string(kRefusalPrefix).size();
  size_t digits = 0;
  while (at + digits < line.size() && line[at + digits] >= '0' && line[at + digits] <= '9') {
    ++digits;
  }
  Require(digits > 0 && line[at] != '0', "a refusal names no line");
  Require(line.compare(at + digits, 2, ": ") == 0 && line.size() > at + digits + 2,
          "a refusal says nothing after its line");
  Require(line.find("internal error") == std::string::npos, "the importer threw");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunImportCommand(Arguments(size), in, out, err);

  if (status != 0) {
    Require(status == 1, "bad input gave a status other than 1");
    Require(out.str().empty(), "a refusal wrote to standard output");
    RequireRefusal(err.str());
    return 0;
  }
  for (const std::string& line : Lines(err.str())) {
    Require(line.rfind(kNoticePrefix, 0) == 0, "a notice does not name the command and input");
    Require(line.size() > std::string(kNoticePrefix).size(), "an empty notice");
  }
  PlatformSpec platform;
  std::string error;
  if (!ParsePlatformText(out.str(), "imported", &platform, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    Finding("the imported platform file is refused");
  }
  if (CountFunctions(platform.rootBridges[0]) + CountFunctions(platform.rootBridges[1]) <=
      kMaxBootedFunctions) {
    const BootReport report = BootPlatform(platform, BootOptions{});
    if (!report.error.empty()) {
      std::fprintf(stderr, "%s\n", report.error.c_str());
      Finding("the imported platform does not boot");
    }
    RequireOnlyDriverBuffers("boot of an imported platform");
  }
  return 0;
}
