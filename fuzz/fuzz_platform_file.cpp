// The platform-file reader on arbitrary text. It must never crash or throw:
// text it refuses gets one error line that begins with the source name;
// text it takes must come back unchanged through writing and reading again,
// and a small platform it takes is booted, which must run.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sim/boot/boot.h"
#include "tools/platform/platform_file.h"

namespace {

// Larger trees are read and written but not booted, to keep an input fast.
constexpr size_t kMaxBootedFunctions = 32;

size_t CountFunctions(const std::vector<PciNodeSpec>& nodes) {
  size_t count = nodes.size();
  for (const PciNodeSpec& node : nodes) count += CountFunctions(node.children);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  const std::string text(reinterpret_cast<const char*>(data), size);
  PlatformSpec platform;
  std::string error;
  if (!ParsePlatformText(text, "fuzz", &platform, &error)) {
    Require(error.rfind("fuzz: ", 0) == 0, "error line does not name its source");
    Require(error.find('\n') == std::string::npos, "error is more than one line");
    return 0;
  }
  const std::string written = FormatPlatformText(platform);
  PlatformSpec again;
  Require(ParsePlatformText(written, "written", &again, &error), "written platform is refused");
  Require(FormatPlatformText(again) == written, "written platform reads back differently");

  if (CountFunctions(platform.rootBridges[0]) + CountFunctions(platform.rootBridges[1]) <=
      kMaxBootedFunctions) {
    const BootReport report = BootPlatform(platform, BootOptions{});
    Require(report.error.empty(), "the boot did not run");
    RequireOnlyDriverBuffers("boot of a platform file");
  }
  return 0;
}
