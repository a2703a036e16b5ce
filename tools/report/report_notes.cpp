#include "tools/report/report_notes.h"

#include "include/efi_status.h"
#include "include/pci_registers.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "sim/text/function_label.h"
#include "tools/text/hex_text.h"
#include "tools/text/shown_text.h"

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = kKiB * 1024;

template <size_t N>
std::vector<size_t> SwitchedOn(const std::array<uint8_t, N>& switches) {
  std::vector<size_t> on;
  for (size_t i = 0; i < N; ++i) {
    if (switches[i] != 0) on.push_back(i);
  }
  return on;
}

// "port 4" or "ports 4, 5 and 9".
std::string PortList(const std::vector<size_t>& ports) {
  std::string text = ports.size() == 1 ? "port " : "ports ";
  for (size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) text += i + 1 == ports.size() ? " and " : ", ";
    text += std::to_string(ports[i]);
  }
  return text;
}

struct VariableSize {
  const char* name;
  bool present;
  uint32_t size;
  UINTN readBytes;
  const char* consequence;
};

void NoteOversizedVariables(const PlatformSpec& platform, std::vector<std::string>& notes) {
  const VariableSize variables[] = {
      {"PchSetup", platform.pchSetup.present, platform.pchSetup.size, kPchSetupBytes,
       "no PCH root port is listed and no PCH root port amount is read"},
      {"SaSetup", platform.saSetup.present, platform.saSetup.size, kSaSetupBytes,
       "the SA root port amounts and the 64-bit prefetchable switch are not read"},
      {"Setup", platform.setup.present, platform.setup.size, kSetupBytes,
       "both padding overrides stay off"},
  };
  for (const VariableSize& variable : variables) {
    if (!variable.present || variable.size <= variable.readBytes) continue;
    notes.push_back(std::string(variable.name) + " is " + std::to_string(variable.size) +
                    " bytes, more than the " + std::to_string(variable.readBytes) +
                    " the driver reads it into: GetVariable answers Buffer Too Small, so " +
                    variable.consequence);
  }
}

bool PchSetupReadable(const PlatformSpec& platform) {
  return platform.pchSetup.present && platform.pchSetup.size <= kPchSetupBytes;
}

// The chipset is the function at 00:1F.0 however it is laid (the chipset of
// the platform file, or a function of the tree there, as an import lays it):
// the boot gives the Device ID the driver reads.
void NoteChipset(const PlatformSpec& platform, const BootReport& report,
                 std::vector<std::string>& notes) {
  std::vector<size_t> on = SwitchedOn(platform.pchSetup.rootPortHotPlug);
  if (!PchSetupReadable(platform) || on.empty()) return;
  std::string switched = "PchSetup switches on PCH root " + PortList(on);
  uint16_t id = report.chipsetDeviceId;
  if (id == pci::kAbsentDeviceId) {
    notes.push_back(switched +
                    ", but no chipset function answers at 00:1F.0: without its Device ID the "
                    "driver lists no PCH root port");
    return;
  }
  std::string deviceId = HexText(id, 4);
  // The driver's own table (include/platform_layouts.h); docs/platform-format.md
  // gives it too, and a test boots the linked driver with each family to keep
  // them in agreement.
  const PchGenerationRow* family = FindPchGeneration(id);
  if (family == nullptr) {
    notes.push_back(switched + ", but the driver does not recognise the chipset's Device ID " +
                    deviceId +
                    " (00:1F.0), so it lists no PCH root port; docs/platform-format.md lists "
                    "the Device IDs it knows");
    return;
  }
  std::vector<size_t> beyond;
  for (size_t port : on) {
    if (port >= family->RootPortCount) beyond.push_back(port);
  }
  if (!beyond.empty()) {
    notes.push_back("PchSetup switches on PCH root " + PortList(beyond) + ", but the chipset (" +
                    deviceId + ") has " + std::to_string(family->RootPortCount) +
                    " PCH root ports, so the driver does not list " +
                    (beyond.size() == 1 ? "it" : "them"));
  }
}

// Why each source gave no root controller, for an empty list.
std::string PchSourceGap(const PlatformSpec& platform) {
  if (!platform.pchSetup.present) return "there is no PchSetup variable";
  if (!PchSetupReadable(platform)) return "PchSetup cannot be read (see above)";
  if (SwitchedOn(platform.pchSetup.rootPortHotPlug).empty()) {
    return "PchSetup switches no PCH root port on (rootPortHotPlug)";
  }
  return "the chipset lets no switched-on PCH root port be listed (see above)";
}

std::string SaSourceGap(const PlatformSpec& platform) {
  const SaPortPolicySpec& policy = platform.saPortPolicy;
  if (!policy.protocolPresent) return "there is no SA port policy protocol";
  if (!policy.blockPresent) return "the SA port policy protocol has no hot-plug block";
  return "the SA port policy switches no SA root port on (hotPlug)";
}

std::string IntegratedSourceGap(const PlatformSpec& platform) {
  if (!platform.hobListPresent) return "there is no HOB list";
  if (!platform.integratedPortHotPlugHob.present) return "there is no integrated-port hot-plug HOB";
  if (SwitchedOn(platform.integratedPortHotPlugHob.hotPlug).empty()) {
    return "the integrated-port hot-plug HOB switches no port on";
  }
  return "no switched-on integrated port has a location (see integratedPortConfig in "
         "docs/platform-format.md)";
}

void NoteEmptyList(const PlatformSpec& platform, const BootReport& report,
                   std::vector<std::string>& notes) {
  if (!report.protocolInstalled || !report.rootHpcs.empty()) return;
  notes.push_back("no root controller is listed: " + PchSourceGap(platform) + "; " +
                  SaSourceGap(platform) + "; " + IntegratedSourceGap(platform));
}

std::string NodeLabel(const BootNodeReport& node) {
  return FunctionLabel(node.rootBridge, node.bus, node.device, node.function, node.name);
}

struct ReserveSums {
  uint64_t memBytes = 0;
  uint64_t pmemBytes = 0;
  uint64_t ioBytes = 0;
  size_t ports = 0;
};

// Adds the reserves of the nearest padded bridges below node: a padded port
// holds everything under it, so the walk stops there.
void SumReservesBelow(const BootNodeReport& node, ReserveSums& sums) {
  for (const BootNodeReport& child : node.children) {
    if (child.hotPlugController) {
      if (child.reserve.status == EFI_SUCCESS) {
        sums.memBytes += child.reserve.memBytes;
        sums.pmemBytes += child.reserve.pmemBytes;
        sums.ioBytes += child.reserve.ioBytes;
        ++sums.ports;
      }
    } else {
      SumReservesBelow(child, sums);
    }
  }
}

std::string Amount(uint64_t bytes, uint64_t unit, const char* unitName) {
  if (bytes % unit == 0) return std::to_string(bytes / unit) + " " + unitName;
  return std::to_string(bytes) + " B";
}

void AddExcess(const char* what, uint64_t below, uint64_t own, uint64_t unit, const char* unitName,
               std::vector<std::string>& parts) {
  if (below <= own) return;
  parts.push_back(Amount(below, unit, unitName) + " of " + what +
                  " (its own: " + Amount(own, unit, unitName) + ")");
}

void NoteOvercommit(const BootNodeReport& node, std::vector<std::string>& notes) {
  if (node.hotPlugController && node.reserve.status == EFI_SUCCESS) {
    const ReserveReport& own = node.reserve;
    if (node.isBridge && node.secondaryBus != 0) {
      uint64_t range = uint64_t{node.subordinateBus} - node.secondaryBus + 1;
      if (range > own.busNumbers) {
        notes.push_back(NodeLabel(node) + ": its range holds " + std::to_string(range) +
                        " buses, more than its " + std::to_string(own.busNumbers) +
                        "-bus reserve: the enumerator closes a range only after numbering "
                        "everything below it, the reserves of the ports there included");
      }
    }
    ReserveSums sums;
    SumReservesBelow(node, sums);
    std::vector<std::string> parts;
    AddExcess("memory", sums.memBytes, own.memBytes, kMiB, "MiB", parts);
    AddExcess("prefetchable memory", sums.pmemBytes, own.pmemBytes, kMiB, "MiB", parts);
    AddExcess("I/O", sums.ioBytes, own.ioBytes, kKiB, "KiB", parts);
    if (!parts.empty()) {
      std::string list;
      for (size_t i = 0; i < parts.size(); ++i) list += (i ? ", " : "") + parts[i];
      notes.push_back(NodeLabel(node) + ": the " + std::to_string(sums.ports) +
                      " padded ports below it reserve " + list +
                      ", as the division behind switches gives them (docs/report.md)");
    }
  }
  for (const BootNodeReport& child : node.children) NoteOvercommit(child, notes);
}

}  // namespace

std::vector<std::string> ReportNotes(const PlatformSpec& platform, const BootReport& report) {
  std::vector<std::string> notes;
  NoteOversizedVariables(platform, notes);
  NoteChipset(platform, report, notes);
  NoteEmptyList(platform, report, notes);
  for (const auto& rootBridge : report.rootBridges) {
    for (const BootNodeReport& node : rootBridge) NoteOvercommit(node, notes);
  }
  return notes;
}
