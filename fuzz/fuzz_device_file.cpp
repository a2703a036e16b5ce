// Device files on arbitrary bytes: JSON (its first character a brace) or an
// lspci dump of the device's subtree, written to a file beside copies of the
// example devices, which an input may include. The reader must refuse with
// one line naming a file of the folder and never throw; a device it takes is
// plugged into one of the default board's empty hot-plug ports with hpcpad
// simulate --plug (the port and whether the report is JSON chosen by the
// input's length), which must report it: a status of 0 or 3, the report on
// standard output (JSON that parses), nothing on standard error, and only
// the driver's buffers left. Inputs that include a file outside that folder
// (an absolute path, "..") are passed over: they would read the machine's
// files.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/commands/commands.h"
#include "tools/fit/device_file.h"

namespace {

// Empty hot-plug ports of the default board, by name and by address.
const char* const kPorts[] = {"PEG slot",   "Thunderbolt port 0", "00:07.1",
                              "dock bay 3", "M.2 hot-plug slot",  "bay 1"};

// The target's folder, holding copies of the example devices.
const std::string& DeviceFolder() {
  static const bool copied = [] {
    for (const auto& entry :
         std::filesystem::directory_iterator(HPCPAD_SOURCE_DIR "/examples/devices")) {
      std::filesystem::copy_file(entry.path(),
                                 std::filesystem::path(FuzzFolder()) / entry.path().filename());
    }
    return true;
  }();
  (void)copied;
  return FuzzFolder();
}

bool LeavesTheFolder(const nlohmann::json& value) {
  if (value.is_object()) {
    auto include = value.find("include");
    if (include != value.end() && include->is_string()) {
      const std::string& file = include->get_ref<const std::string&>();
      if ((!file.empty() && file[0] == '/') || file.find("..") != std::string::npos) return true;
    }
  }
  if (value.is_structured()) {
    for (const auto& item : value) {
      if (LeavesTheFolder(item)) return true;
    }
  }
  return false;
}

// One line that names a file of the folder first, quoted when its name would
// not show as itself: "FILE: ..." or, for a file it could not use, "cannot
// open FILE (...)" and "cannot read FILE (...)".
void RequireOneLineNamingAFile(const std::string& line) {
  const char* what = "a refusal is not one line naming the file";
  Require(line.find('\n') == std::string::npos, what);
  std::string named = line;
  for (const char* lead : {"cannot open ", "cannot read "}) {
    if (named.rfind(lead, 0) == 0) named.erase(0, std::string(lead).size());
  }
  const std::string folder = DeviceFolder() + "/";
  Require(named.rfind(folder, 0) == 0 || named.rfind("\"" + folder, 0) == 0, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  const std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_discarded() && LeavesTheFolder(parsed)) return 0;

  const std::string path = DeviceFolder() + "/input";
  WriteFuzzFile(path, data, size);
  DeviceSpec device;
  std::string error;
  if (!LoadDeviceFile(path, &device, &error)) {
    RequireOneLineNamingAFile(error);
    Require(error.rfind(path + ": cannot be read (", 0) != 0, "the reader threw");
    return 0;
  }
  Require(!device.functions.empty(), "a device without functions was taken");

  const bool json = size % 2 != 0;
  const char* port = kPorts[size / 2 % std::size(kPorts)];
  std::vector<std::string> args = {"--plug", std::string(port) + "=" + path};
  if (json) args.insert(args.begin(), "--json");
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSimulateCommand(args, false, out, err);
  if (status != 0 && status != 3) {
    std::fprintf(stderr, "%s", err.str().c_str());
    Finding("a device the reader took was not plugged");
  }
  Require(err.str().empty(), "a report wrote to standard error");
  Require(!out.str().empty(), "no report");
  if (json) Require(nlohmann::json::accept(out.str()), "the JSON report does not parse");
  RequireOnlyDriverBuffers("boot with a plugged device");
  return 0;
}
