/*
 * Explains in sentences why a boot came out as it did: variables the driver could not read, root
 * ports it left out, reserves smaller than what lies below them, and ports that got nothing.
 * ReportNotes runs the checks in a fixed order, because the note on an empty controller list
 * points back with "see above" to the notes on variables and the chipset. The later checks walk
 * the node trees recursively, and the one for empty reserves carries the chain of nodes above,
 * from which it finds the reason. The comparison with the firmware's reserves can also be called
 * alone, for a caller that treats its lines as problems.
 */
#include "tools/report/report_notes.h"

#include <algorithm>

#include "handoff/root_ports.h"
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

// Returns the indices of the nonzero entries in rising order. Any nonzero byte counts as on, and
// the zero-based index is the port number the notes print.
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
  // An empty list would give a bare "ports ", so callers test for that first.
  std::string text = ports.size() == 1 ? "port " : "ports ";
  for (size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) text += i + 1 == ports.size() ? " and " : ", ";
    text += std::to_string(ports[i]);
  }
  return text;
}

// One setup variable as NoteOversizedVariables checks it: size is what the platform holds,
// readBytes the buffer the driver offers. The consequence is a clause that follows "so" in the
// note and has to read on from there.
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
    // A variable exactly as large as the buffer still fits; only a larger one fails. An absent
    // variable is no oversize and gets no note here.
    if (!variable.present || variable.size <= variable.readBytes) continue;
    notes.push_back(std::string(variable.name) + " is " + std::to_string(variable.size) +
                    " bytes, more than the " + std::to_string(variable.readBytes) +
                    " the driver reads it into: GetVariable answers Buffer Too Small, so " +
                    variable.consequence);
  }
}

// Uses the same limit as NoteOversizedVariables, so that "cannot be read (see above)" is said only
// when that note was written.
bool PchSetupReadable(const PlatformSpec& platform) {
  return platform.pchSetup.present && platform.pchSetup.size <= kPchSetupBytes;
}

// The chipset is the function at 00:1F.0 however it is laid (the chipset of
// the platform file, or a function of the tree there, as an import lays it):
// the boot gives the Device ID the driver reads.
void NoteChipset(const PlatformSpec& platform, const BootReport& report,
                 std::vector<std::string>& notes) {
  std::vector<size_t> on = SwitchedOn(platform.pchSetup.rootPortHotPlug);
  // Nothing is said when the variable cannot be read, which has its own note, or when no port is
  // switched on, since the chipset then keeps no port off the list.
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
    // Port numbers start at 0, so a chipset with 24 root ports has ports 0 to 23, and a
    // switched-on port 24 is the first one beyond.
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
  // Each test relies on the ones before it. The last answer is reached by elimination: the
  // variable was read and switches ports on, yet none is listed, which leaves the chipset as
  // NoteChipset describes it.
  if (!platform.pchSetup.present) return "there is no PchSetup variable";
  if (!PchSetupReadable(platform)) return "PchSetup cannot be read (see above)";
  if (SwitchedOn(platform.pchSetup.rootPortHotPlug).empty()) {
    return "PchSetup switches no PCH root port on (rootPortHotPlug)";
  }
  return "the chipset lets no switched-on PCH root port be listed (see above)";
}

std::string SaSourceGap(const PlatformSpec& platform) {
  const SaPortPolicySpec& policy = platform.saPortPolicy;
  // The final answer does not look at the switches; it follows from the list being empty, so this
  // function fits only the case that NoteEmptyList has established.
  if (!policy.protocolPresent) return "there is no SA port policy protocol";
  if (!policy.blockPresent) return "the SA port policy protocol has no hot-plug block";
  return "the SA port policy switches no SA root port on (hotPlug)";
}

std::string IntegratedSourceGap(const PlatformSpec& platform) {
  // The list is tested before the HOB because the HOB can only be found through it; without a
  // list, the state of the HOB explains nothing.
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
  // Without the installed protocol the list is empty for a different reason, and the three gaps
  // given here would mislead.
  if (!report.protocolInstalled || !report.rootHpcs.empty()) return;
  notes.push_back("no root controller is listed: " + PchSourceGap(platform) + "; " +
                  SaSourceGap(platform) + "; " + IntegratedSourceGap(platform));
}

std::string NodeLabel(const BootNodeReport& node) {
  return FunctionLabel(node.rootBridge, node.bus, node.device, node.function, node.name);
}

// Totals for the padded ports nearest below one node. The port count covers only those whose
// request succeeded, matching the bytes added.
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
      // A port whose request failed adds nothing, and the walk does not look below it either.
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
  // Exact, never rounded: with the MiB unit 3145728 bytes prints as "3 MiB", but 3146240 prints as
  // "3146240 B".
  if (bytes % unit == 0) return std::to_string(bytes / unit) + " " + unitName;
  return std::to_string(bytes) + " B";
}

void AddExcess(const char* what, uint64_t below, uint64_t own, uint64_t unit, const char* unitName,
               std::vector<std::string>& parts) {
  // Equal amounts fit exactly, so they are no excess. Each kind is compared separately, because
  // spare memory in one window does not help another.
  if (below <= own) return;
  parts.push_back(Amount(below, unit, unitName) + " of " + what +
                  " (its own: " + Amount(own, unit, unitName) + ")");
}

void NoteOvercommit(const BootNodeReport& node, std::vector<std::string>& notes) {
  if (node.hotPlugController && node.reserve.status == EFI_SUCCESS) {
    const ReserveReport& own = node.reserve;
    if (node.isBridge && node.secondaryBus != 0) {
      // Both ends count: a range from bus 2 to bus 33 holds 33 - 2 + 1 = 32 buses, which gets a
      // note when the reserve was 8. The nonzero secondary bus tested above ensures that there is
      // a range to measure.
      uint64_t range = uint64_t{node.subordinateBus} - node.secondaryBus + 1;
      if (range > own.busNumbers) {
        notes.push_back(NodeLabel(node) + ": its range holds " + std::to_string(range) +
                        " buses, more than its " + std::to_string(own.busNumbers) +
                        "-bus reserve: the enumerator closes a range only after numbering "
                        "everything below it, the reserves of the ports there included");
      }
    }
    ReserveSums sums;
    // Compares the port's own reserve with the sum of the reserves directly beneath it. This is
    // independent of the bus check, so one port can receive two notes.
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
  // Runs for every child whether or not this node is padded, so that a padded port nested inside
  // another is measured against its own reserve too.
  for (const BootNodeReport& child : node.children) NoteOvercommit(child, notes);
}

// --- hot-plug ports that reserve nothing

// Functions named in one note before "and N more".
constexpr size_t kNamesPerNote = 8;

// A reserve nothing can be plugged into: the port's own bus and no memory,
// prefetchable memory or I/O.
bool ReservesNothing(const BootNodeReport& node) {
  const ReserveReport& reserve = node.reserve;
  // A failed request is not an empty reserve and is left out. One bus or fewer counts as nothing,
  // since the port's own bus leaves no room for a bridge below it.
  return node.hotPlugController && reserve.status == EFI_SUCCESS && reserve.busNumbers <= 1 &&
         reserve.memBytes == 0 && reserve.pmemBytes == 0 && reserve.ioBytes == 0;
}

// Why the driver's root controller list leaves out a root port. The reasons
// are worded for one port or many, so that ports with one reason share a note.
std::string UnlistedReason(const BootReport& report, const BootNodeReport& port) {
  // Goes from the widest cause to the narrowest: the root bridge first, then the kind of port the
  // device number stands for, then what can keep that kind off the list.
  if (port.rootBridge != 0) return "the driver lists root ports of root bridge 0 only";
  switch (RootPortKindOf(port.device)) {
    case PchPort: {
      uint16_t id = report.chipsetDeviceId;
      if (id == pci::kAbsentDeviceId) {
        return "the chipset is unknown: no function answers at 00:1F.0, and without its Device "
               "ID the driver lists no PCH root port";
      }
      // Zero is tested before the table lookup so that it gets an explanation and a remedy of its
      // own instead of the general text about an unrecognised ID.
      if (id == 0) {
        return "the chipset is unknown: its Device ID (00:1F.0) reads 0, so the driver lists "
               "no PCH root port (an import of lspci text without Device IDs lays 0 there; "
               "hpcpad import --chipset lays a known one)";
      }
      if (FindPchGeneration(id) == nullptr) {
        return "the chipset is unknown: the driver does not recognise its Device ID " +
               HexText(id, 4) + " (00:1F.0), so it lists no PCH root port";
      }
      // With a recognised chipset two causes remain, and the report alone does not tell them
      // apart, so the note names both.
      return "PchSetup does not switch the port on (rootPortHotPlug), or the chipset's "
             "root-port registers place no PCH root port there";
    }
    case SaPort:
      return "the SA port policy does not switch the port on";
    case IntegratedPort:
      return "the integrated-port hot-plug HOB does not switch the port on or gives it no "
             "location";
    default:
      // The device number is part of the reason, so ports on different device numbers end up in
      // separate notes.
      return "device " + std::to_string(port.device) +
             " is none where the driver looks for root ports";
  }
}

// The port whose reserve the division behind a switch shares out: the
// nearest bridge above that is not a switch's upstream port.
const BootNodeReport* PortAboveSwitch(const std::vector<const BootNodeReport*>& above) {
  // The chain runs from the root bus down, so it is read backwards to meet the nearest bridge
  // first. For a port under [root port, upstream port] the upstream port is skipped and the root
  // port is returned. Null means that no such bridge exists.
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    if ((*it)->kind != PciKind::SwitchUpstream) return *it;
  }
  return nullptr;
}

size_t HotPlugPortsBelow(const BootNodeReport* parent) {
  // Without a parent the answer is 1, the port itself. Otherwise the count includes the port being
  // explained, because it is among its parent's children.
  if (parent == nullptr) return 1;
  size_t count = 0;
  for (const BootNodeReport& sibling : parent->children) count += sibling.hotPlugController;
  return count;
}

std::string NothingReason(const BootReport& report, const BootNodeReport& node,
                          const std::vector<const BootNodeReport*>& above) {
  // The order of the tests matters: each later reason assumes the earlier ones do not apply.
  // Running out of bus numbers comes first because it explains the bridge wherever it sits.
  if (node.isBridge && node.secondaryBus == 0) {
    return "the buses ran out: no bus number was left for a bus below";
  }
  // A port on bus 0 gets its amounts from setup and policy, not from the division behind a switch,
  // so no port above is searched for.
  if (node.bus == 0) {
    if (node.listedRootHpc) return "the setup and policy the driver reads give no amounts";
    return "not a listed root controller: " + UnlistedReason(report, node);
  }
  const BootNodeReport* port = PortAboveSwitch(above);
  if (port == nullptr) return "no bridge above has a reserve to divide";
  std::string portText = "the port above the switch, " + NodeLabel(*port) + ",";
  if (!port->hotPlugController) {
    return portText + " is not hot-plug, so there is no reserve above to divide";
  }
  // When the port above is empty as well, the shortage started there, so the note names that port.
  // If it is an unlisted port on bus 0, the note goes on to say why it is not listed.
  if (ReservesNothing(*port)) {
    std::string text = portText + " reserves nothing itself";
    if (port->bus == 0 && !port->listedRootHpc) {
      text += ": it is not a listed root controller: " + UnlistedReason(report, *port);
    }
    return text;
  }
  // Reached by elimination: the port above has something to divide, yet this port got nothing. The
  // last node in the chain is the direct parent, whose hot-plug children share the reserve, while
  // the port being divided may lie further up.
  size_t sharing = HotPlugPortsBelow(above.empty() ? nullptr : above.back());
  return "the buses ran out: the " + std::to_string(port->reserve.busNumbers) + " buses of " +
         NodeLabel(*port) + " are too few to share among the switch and its " +
         std::to_string(sharing) + " hot-plug ports";
}

// Ports that share one reason and one root bridge. CollectNothing adds a port immediately after
// creating a group, so front() is valid whenever groups are searched.
struct NothingGroup {
  std::string reason;
  std::vector<const BootNodeReport*> ports;
};

void CollectNothing(const BootReport& report, const BootNodeReport& node,
                    std::vector<const BootNodeReport*>& above, std::vector<NothingGroup>& groups) {
  if (ReservesNothing(node)) {
    // The reason is worked out before the node joins the chain; otherwise the node would be found
    // as the bridge above itself.
    std::string reason = NothingReason(report, node, above);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const NothingGroup& g) {
      return g.reason == reason && g.ports.front()->rootBridge == node.rootBridge;
    });
    // The iterator returned by insert points to the new group even if the vector had to move its
    // elements, which find_if's old result would not.
    if (group == groups.end()) group = groups.insert(groups.end(), NothingGroup{reason, {}});
    group->ports.push_back(&node);
  }
  // Pushed before the children and popped after them, so that on return the chain is as the caller
  // left it and siblings see only their real ancestors.
  above.push_back(&node);
  for (const BootNodeReport& child : node.children) CollectNothing(report, child, above, groups);
  above.pop_back();
}

// One note per reason: the hot-plug ports whose reserve holds nothing, and why.
void NoteNothingReserved(const BootReport& report, std::vector<std::string>& notes) {
  // The groups span all root bridges, but matching also compares the root bridge number, so the
  // number in a shared note holds for each port in it.
  std::vector<NothingGroup> groups;
  for (const auto& rootBridge : report.rootBridges) {
    std::vector<const BootNodeReport*> above;
    for (const BootNodeReport& node : rootBridge) CollectNothing(report, node, above, groups);
  }
  for (const NothingGroup& group : groups) {
    const std::string what = " (1 bus, no memory, prefetchable memory or I/O): ";
    if (group.ports.size() == 1) {
      notes.push_back(NodeLabel(*group.ports[0]) + ": its reserve holds nothing" + what +
                      group.reason);
      continue;
    }
    std::string names;
    // Caps the names, not the count: ten ports give eight names, "and 2 more", and a total of 10
    // hot-plug ports.
    size_t shown = std::min(group.ports.size(), kNamesPerNote);
    for (size_t i = 0; i < shown; ++i) {
      const BootNodeReport& port = *group.ports[i];
      names += (i == 0 ? "" : ", ") + FunctionText(port.bus, port.device, port.function);
      if (!port.name.empty()) names += " " + QuotedText(port.name);
    }
    if (shown < group.ports.size()) {
      names += " and " + std::to_string(group.ports.size() - shown) + " more";
    }
    notes.push_back("root bridge " + std::to_string(group.ports[0]->rootBridge) + ", " +
                    std::to_string(group.ports.size()) + " hot-plug ports (" + names +
                    "): their reserves hold nothing" + what + group.reason);
  }
}

// --- reserves below the firmware's

// What a port holds after the boot: its bus range and its windows, which
// hold its reserve or, when more, what was found below it.
FirmwareReserve HeldAfterBoot(const BootNodeReport& node) {
  FirmwareReserve held;
  // Secondary bus 0 means that no range was given, so the subtraction is skipped and the count
  // keeps its initial value.
  if (node.secondaryBus != 0)
    held.busNumbers = uint64_t{node.subordinateBus} - node.secondaryBus + 1;
  held.memBytes = node.windows[static_cast<size_t>(WindowKind::Memory)].size;
  held.pmemBytes = node.windows[static_cast<size_t>(WindowKind::Prefetchable)].size;
  held.ioBytes = node.windows[static_cast<size_t>(WindowKind::Io)].size;
  return held;
}

void AddShortfall(const char* what, uint64_t held, uint64_t firmware, uint64_t unit,
                  const char* unitName, std::vector<std::string>& parts) {
  // Holding as much as the firmware or more is no shortfall; only a strictly smaller amount is
  // reported.
  if (held >= firmware) return;
  // A unit of 1 marks a plain count, used for buses. Amount would add a space and the empty unit
  // name after the number.
  std::string amount = unit == 1 ? std::to_string(held) : Amount(held, unit, unitName);
  std::string theirs = unit == 1 ? std::to_string(firmware) : Amount(firmware, unit, unitName);
  parts.push_back(std::string(what) + " " + amount + " against " + theirs);
}

void CollectShortfalls(const BootNodeReport& node, std::vector<std::string>& lines) {
  // Needs both a padding request and a recorded firmware reserve; without the latter there is
  // nothing to compare with.
  if (node.hotPlugController && node.firmwareReserveKnown) {
    FirmwareReserve held = HeldAfterBoot(node);
    const FirmwareReserve& firmware = node.firmwareReserve;
    std::vector<std::string> parts;
    AddShortfall("buses", held.busNumbers, firmware.busNumbers, 1, "", parts);
    AddShortfall("memory", held.memBytes, firmware.memBytes, kMiB, "MiB", parts);
    AddShortfall("prefetchable", held.pmemBytes, firmware.pmemBytes, kMiB, "MiB", parts);
    AddShortfall("I/O", held.ioBytes, firmware.ioBytes, kKiB, "KiB", parts);
    if (!parts.empty()) {
      std::string list;
      for (size_t i = 0; i < parts.size(); ++i) list += (i ? ", " : "") + parts[i];
      lines.push_back(NodeLabel(node) +
                      ": hpcpad reserves less than the machine's firmware did: " + list +
                      " (its bus range and windows after this boot, against the firmware's)");
    }
  }
  // Children are checked even when this node was skipped, so a hot-plug port below an ordinary
  // bridge is still compared.
  for (const BootNodeReport& child : node.children) CollectShortfalls(child, lines);
}

}  // namespace

// Lines follow the order of the tree, each port before the ports beneath it, and an empty result
// means no compared port holds less than the firmware gave it.
std::vector<std::string> FirmwareShortfalls(const BootReport& report) {
  std::vector<std::string> lines;
  for (const auto& rootBridge : report.rootBridges) {
    for (const BootNodeReport& node : rootBridge) CollectShortfalls(node, lines);
  }
  return lines;
}

std::vector<std::string> ReportNotes(const PlatformSpec& platform, const BootReport& report,
                                     const NoteOptions& options) {
  std::vector<std::string> notes;
  NoteOversizedVariables(platform, notes);
  NoteChipset(platform, report, notes);
  NoteEmptyList(platform, report, notes);
  for (const auto& rootBridge : report.rootBridges) {
    for (const BootNodeReport& node : rootBridge) NoteOvercommit(node, notes);
  }
  NoteNothingReserved(report, notes);
  // A caller that reports the shortfalls as problems sets this option, so that the same lines do
  // not appear again among the notes.
  if (!options.shortfallsAreProblems) {
    // The loop keeps the returned vector alive until it ends, so its strings can be moved out
    // instead of copied.
    for (std::string& line : FirmwareShortfalls(report)) notes.push_back(std::move(line));
  }
  return notes;
}
