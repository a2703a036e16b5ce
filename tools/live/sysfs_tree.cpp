/*
 * Lists the devices folder, turns the entry names into sorted addresses, and reads each function's
 * config and then its resource file into an lspci-style dump. TreeReader carries the caller's tree
 * and error line through these steps: a step that cannot go on puts its reason in the error and
 * returns false, which ends the whole read, while lesser trouble becomes a notice and reading
 * continues. A failed read can leave the tree partly filled, so the tree is of use only on
 * success.
 */
#include "tools/live/sysfs_tree.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "include/byte_access.h"
#include "include/pci_registers.h"
#include "tools/files/file_failure.h"
#include "tools/live/sysfs_file.h"
#include "tools/live/sysfs_resource.h"
#include "tools/lspci/lspci_hex.h"
#include "tools/text/hex_text.h"
#include "tools/text/shown_text.h"

namespace {

using namespace pci;

// Far beyond the 17 lines a function's resource file has.
constexpr size_t kMaxResourceBytes = 64 * 1024;
constexpr size_t kMinDomainDigits = 4;
constexpr size_t kMaxDomainDigits = 8;

// domain:bus:device.function, the domain of 4 to 8 digits, as the kernel
// names the entries; nothing before or after.
bool ParseEntryName(const std::string& name, LspciAddress* address) {
  size_t colon = name.find(':');
  // A name without a colon gives npos, which is above the maximum, so it is turned away here too.
  if (colon < kMinDomainDigits || colon > kMaxDomainDigits) return false;
  size_t at = 0;
  uint64_t domain = 0, bus = 0, device = 0, function = 0;
  // Each separator is tested and stepped over in one go, so the order of these terms matters.
  // "0000:00:1f.3" gives domain 0, bus 0, device 0x1f and function 3.
  if (!ReadHexDigits(name, &at, colon, &domain) || name[at++] != ':' ||
      !ReadHexDigits(name, &at, 2, &bus) || at >= name.size() || name[at++] != ':' ||
      !ReadHexDigits(name, &at, 2, &device) || at >= name.size() || name[at++] != '.' ||
      !ReadHexDigits(name, &at, 1, &function) || at != name.size()) {
    return false;
  }
  // Two digits can spell a device up to 0xff and one digit a function up to 0xf, more than a PCI
  // address holds.
  if (device > kMaxDevice || function > kMaxFunction) return false;
  address->domain = static_cast<uint32_t>(domain);
  address->bus = static_cast<uint8_t>(bus);
  address->device = static_cast<uint8_t>(device);
  address->function = static_cast<uint8_t>(function);
  return true;
}

// The entry names of a folder, or false with the system's error number.
bool ListFolder(const std::string& path, std::vector<std::string>* names, int* error) {
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path.c_str()), closedir);
  if (!folder) {
    *error = errno;
    return false;
  }
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it
  // has to be 0 before the loop.
  errno = 0;
  while (const dirent* entry = readdir(folder.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  *error = errno;
  return *error == 0;
}

// The longest dump lspci writes whole that the bytes hold.
size_t WholeDumpBytes(size_t bytes) {
  // Tries the larger size first: 300 bytes count as 256, and 100 as the 64 of the header. The
  // caller has already refused anything shorter than a header.
  for (size_t whole : {kHexExtendedBytes, kHexStandardBytes}) {
    if (bytes >= whole) return whole;
  }
  return kHexHeaderBytes;
}

// Serves one read of a fresh LiveTree: the counts and lists are added to, not reset here.
class TreeReader {
 public:
  TreeReader(LiveTree* tree, std::string* error) : tree_(*tree), error_(*error) {}

  bool Read(const std::string& root) {
    std::error_code code;
    if (!std::filesystem::is_directory(root, code)) {
      return Fail(CannotOpen(root, code ? ErrnoReason(code.value()) : "not a directory"));
    }
    tree_.devicesDir = (std::filesystem::path(root) / kSysfsDevicesDir).string();
    std::vector<std::string> names;
    int listError = 0;
    if (!ListFolder(tree_.devicesDir, &names, &listError)) {
      if (IsGone(listError)) {
        return Fail(ShownArgument(root) + " has no " + kSysfsDevicesDir +
                    "; expected the root of a Linux machine with sysfs mounted");
      }
      return Fail(CannotRead(tree_.devicesDir, ErrnoReason(listError)));
    }
    std::vector<std::pair<LspciAddress, std::string>> entries;
    for (const std::string& name : names) {
      LspciAddress address;
      if (ParseEntryName(name, &address)) {
        entries.emplace_back(address, name);
      } else {
        Notice(Shown(name) + " is passed over: it names no function as domain:bus:device.function");
      }
    }
    if (entries.empty()) return Fail(Shown("") + " holds no PCI function");
    // Sorting puts equal addresses side by side, so the loop below need only compare neighbours.
    // "0000:00:1f.0" and "00000:00:1f.0" differ as names but are one address.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < entries.size(); ++i) {
      if (entries[i].first == entries[i - 1].first) {
        return Fail(Shown(entries[i].second) + " names the function " +
                    Shown(entries[i - 1].second) + " names; expected each function once");
      }
    }
    for (const auto& [address, name] : entries) {
      if (!ReadFunction(address, name)) return false;
    }
    // Said once with a count, as an unprivileged read would otherwise repeat it for function after
    // function.
    if (tree_.headerOnlyCount != 0) {
      Notice(std::to_string(tree_.headerOnlyCount) + " of " + std::to_string(entries.size()) +
             " functions give only the 64-byte header of their configuration space (reading all "
             "of it takes root): their PCI Express capabilities are left out, so no root port or "
             "hot-plug slot is recognised among them");
    }
    return true;
  }

 private:
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  void Notice(std::string message) {
    // The fact takes its copy before the message is moved into notices; the full stop is for the
    // description, where facts stand as sentences.
    tree_.facts.push_back(message + ".");
    tree_.notices.push_back(std::move(message));
  }

  // A path under the devices folder, as lines show it.
  std::string Shown(const std::string& below) const {
    return ShownArgument(below.empty() ? tree_.devicesDir : tree_.devicesDir + "/" + below);
  }

  bool ReadFunction(const LspciAddress& address, const std::string& name) {
    std::string folder = tree_.devicesDir + "/" + name;
    SysfsRead config = ReadSysfsFile(folder + "/config", kHexExtendedBytes);
    if (config.error == ELOOP) {
      return Fail(Shown(name) + " is a loop of symbolic links; expected a link to the function's " +
                  "folder");
    }
    if (IsGone(config.error)) {
      return Fail(Shown(name + "/config") +
                  " is gone: the function was removed while the tree was read; read it again " +
                  "once the machine is settled");
    }
    if (config.error != 0) return Fail(CannotRead(folder + "/config", ErrnoReason(config.error)));
    if (config.bytes.size() < kHexHeaderBytes) {
      return Fail(Shown(name + "/config") + " holds " + std::to_string(config.bytes.size()) +
                  " bytes; expected at least the 64 of a configuration header");
    }
    // From here on the size alone tells which kind of dump this is: both counts below and the
    // later import go by it.
    config.bytes.resize(WholeDumpBytes(config.bytes.size()));
    tree_.extendedCount += config.bytes.size() == kHexExtendedBytes;
    tree_.headerOnlyCount += config.bytes.size() == kHexHeaderBytes;

    LspciFunction function;
    function.address = address;
    // Taken before the push, so it counts from 1. The function and its directory are pushed
    // together after the last step that can fail, which keeps directories[line - 1] true.
    function.line = tree_.dump.functions.size() + 1;
    function.text.description =
        HexText(ReadUint16(config.bytes.data(), kVendorId), 4, HexPrefix::None, HexCase::Lower) +
        ":" +
        HexText(ReadUint16(config.bytes.data(), kDeviceId), 4, HexPrefix::None, HexCase::Lower);
    // Any layout but the endpoint's is given the bridge's number of BARs, so lines past it in the
    // resource file are not taken for BARs.
    bool endpoint = (config.bytes[kHeaderType] & kHeaderLayoutMask) == kHeaderLayoutEndpoint;
    if (!ReadBars(folder, name, endpoint ? kEndpointBarCount : kBridgeBarCount,
                  &function.text.regions)) {
      return false;
    }
    function.hex = std::move(config.bytes);
    tree_.dump.functions.push_back(std::move(function));
    tree_.directories.push_back(folder);
    return true;
  }

  // A resource file that cannot be used leaves the function without BARs,
  // with a notice; one that is gone with the config means the function is.
  bool ReadBars(const std::string& folder, const std::string& name, size_t barCount,
                std::vector<LspciRegion>* regions) {
    SysfsRead resource = ReadSysfsFile(folder + "/resource", kMaxResourceBytes);
    std::string problem;
    if (resource.error != 0) {
      // One byte of config is read again to tell a removed function from one that merely has no
      // resource file.
      if (IsGone(resource.error) && IsGone(ReadSysfsFile(folder + "/config", 1).error)) {
        return Fail(Shown(name) +
                    " is gone: the function was removed while the tree was read; read it again " +
                    "once the machine is settled");
      }
      problem = CannotRead(folder + "/resource", ErrnoReason(resource.error));
    } else if (!ReadSysfsResource(std::string(resource.bytes.begin(), resource.bytes.end()),
                                  barCount, regions, &problem)) {
      problem = Shown(name + "/resource") + ": " + problem;
    }
    // The regions are empty in both failing cases: either they were not filled yet or
    // ReadSysfsResource cleared them.
    if (!problem.empty()) Notice(problem + "; the function's BARs are left out");
    return true;
  }

  LiveTree& tree_;
  std::string& error_;
};

}  // namespace

bool ReadLiveTree(const std::string& root, LiveTree* tree, std::string* error) {
  *tree = LiveTree{};
  return TreeReader(tree, error).Read(root);
}
