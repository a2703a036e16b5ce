// The two faces of a boot report. Both show the same facts; the text one
// turns byte counts into units a person reads at a glance and says what each
// alignment mask stands for.
#include "tools/report/report.h"

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "include/efi_pci_hot_plug_init.h"
#include "include/efi_status.h"
#include "print/status_text.h"
#include "sim/text/function_label.h"
#include "tools/fit/plug_report.h"
#include "tools/fit/resource_report.h"
#include "tools/platform/platform_file.h"
#include "tools/text/device_path_text.h"
#include "tools/text/hex_text.h"
#include "tools/text/shown_text.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

// Binary units, 1024 and 1048576 bytes. SizeIn divides by these, so a round reserve prints as a
// small whole number.
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = kKiB * 1024;
// Compared for equality, so ReserveText prints the state when either bit is missing and also when
// an extra bit is set.
constexpr uint64_t kExpectedHpcState = EFI_HPC_STATE_INITIALIZED | EFI_HPC_STATE_ENABLED;
constexpr uint64_t kReadsPerMillisecond = 1000;  // a configuration read takes about 1 µs

// The switch has no default, so a compiler that checks enum switches can point at a kind added
// later. The return after it answers for a value that matches no case.
const char* KindText(PciKind kind) {
  switch (kind) {
    case PciKind::RootPort:
      return "root port";
    case PciKind::SwitchUpstream:
      return "switch upstream port";
    case PciKind::SwitchDownstream:
      return "switch downstream port";
    case PciKind::Endpoint:
      return "endpoint";
    case PciKind::ConventionalBridge:
      return "PCI-to-PCI bridge";
  }
  return "function";
}

// bytes in the given unit when it divides them, else exactly (ResourceSizeText).
std::string SizeIn(uint64_t bytes, uint64_t unit, const char* unitName) {
  // Zero divides evenly and prints as "0 MiB" or "0 KiB". With the MiB unit, 1572864 bytes leaves
  // a remainder of 524288 and goes to ResourceSizeText instead of being rounded to 1 or 2 MiB.
  if (bytes % unit == 0) return std::to_string(bytes / unit) + " " + unitName;
  return ResourceSizeText(bytes);
}

constexpr uint64_t kDefaultAlignMask = 1;  // alignment exponent 1, the driver's default

// An alignment mask as the report explains it: the mask, and the alignment
// 2^n it stands for when it has the form 2^n - 1.
std::string AlignmentText(uint64_t mask) {
  std::string text = "mask " + HexText(mask);
  // Tested first because 1 also has the form 2^n - 1 and would otherwise be explained as a 2 byte
  // alignment.
  if (mask == kDefaultAlignMask) return text + " (the default)";
  // All bits set needs its own answer before the general case: mask + 1 wraps to 0 in 64 bits,
  // which would pass the form test below and print a size of zero.
  if (mask == ~uint64_t{0}) return text + " (2^64 B)";
  // A run of ones from bit 0 shares no bit with its successor: 0xFFFFF & 0x100000 is 0, so the
  // line below prints the size of 0x100000 bytes. For 5 the test gives 5 & 6 = 4, so no alignment
  // is claimed. Mask 0 passes and stands for 1 byte.
  if ((mask & (mask + 1)) != 0) return text + " (not of the form 2^n - 1)";
  return text + " (" + ResourceSizeText(mask + 1) + ")";
}

// A value other than 32 or 64 is printed as the raw number, so an odd answer from the driver stays
// visible in the report.
std::string Granularity(uint64_t bits) {
  if (bits == 32 || bits == 64) return std::to_string(bits) + "-bit";
  return "granularity " + std::to_string(bits);
}

std::string Count(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string ReserveText(const ReserveReport& reserve) {
  // On a failed request the status is the whole answer; the amounts are neither read nor shown.
  if (reserve.status != EFI_SUCCESS) {
    return "none: GetResourcePadding answered " + StatusText(reserve.status);
  }
  std::string text = Count(reserve.busNumbers, "bus", "buses") + ", memory " +
                     SizeIn(reserve.memBytes, kMiB, "MiB") + ", prefetchable " +
                     SizeIn(reserve.pmemBytes, kMiB, "MiB") + " (" +
                     Granularity(reserve.pmemGranularity) + "), I/O " +
                     SizeIn(reserve.ioBytes, kKiB, "KiB");
  // The state and the attributes appear only when they differ from the expected values, which
  // keeps an ordinary reserve line short and makes a deviation stand out.
  if (reserve.hpcState != kExpectedHpcState) {
    text += ", state " + std::to_string(reserve.hpcState) + " (expected " +
            std::to_string(kExpectedHpcState) + ")";
  }
  if (reserve.attributes != EfiPaddingPciBus) {
    text += ", attributes " + std::to_string(reserve.attributes) + " (expected " +
            std::to_string(EfiPaddingPciBus) + ")";
  }
  return text;
}

std::string AlignmentLine(const ReserveReport& reserve) {
  return "alignment: memory " + AlignmentText(reserve.memAlignMask) + ", prefetchable " +
         AlignmentText(reserve.pmemAlignMask);
}

// The enumerator gives a bridge secondary bus 0 only when no bus number was
// left for it: bus 0 is the root bus.
bool HasBuses(const BootNodeReport& node) { return node.secondaryBus != 0; }

std::string NodeLine(const BootNodeReport& node) {
  std::string line = FunctionText(node.bus, node.device, node.function) + " " + KindText(node.kind);
  if (!node.name.empty()) line += " " + QuotedText(node.name);
  if (node.isBridge) {
    if (HasBuses(node)) {
      // Both ends belong to the range, hence the + 1: buses 05-0c give 12 - 5 + 1 = 8. The
      // subtraction is done in 64 bits and relies on the HasBuses test above, since a bridge
      // without buses has no range to count.
      uint64_t count = uint64_t{node.subordinateBus} - node.secondaryBus + 1;
      line += ", buses " + HexText(node.secondaryBus, 2, HexPrefix::None) + "-" +
              HexText(node.subordinateBus, 2, HexPrefix::None) + " (" +
              Count(count, "bus", "buses") + ")";
    } else {
      line += ", no buses (none was left)";
    }
  }
  if (node.hotPlugSlot) line += ", hot-plug slot";
  if (node.listedRootHpc) line += ", listed root controller";
  return line;
}

// What a dumped machine's firmware reserved, in the units of ReserveText.
std::string FirmwareReserveText(const FirmwareReserve& reserve) {
  return std::to_string(reserve.busNumbers) + (reserve.busNumbers == 1 ? " bus" : " buses") +
         ", memory " + SizeIn(reserve.memBytes, kMiB, "MiB") + ", prefetchable " +
         SizeIn(reserve.pmemBytes, kMiB, "MiB") + ", I/O " + SizeIn(reserve.ioBytes, kKiB, "KiB");
}

// Hot-plug capable root ports that are not in the driver's list: the driver
// gives them no root controller, whatever their slot says.
void CollectUnnamedRootPorts(const std::vector<BootNodeReport>& nodes,
                             std::vector<const BootNodeReport*>* unnamed) {
  // Looks only at the nodes it is handed, not at their children, so callers pass the top level of
  // each root bridge. The pointers collected point into the report, which must stay alive and
  // unchanged while they are used.
  for (const BootNodeReport& node : nodes) {
    if (node.kind == PciKind::RootPort && node.hotPlugSlot && !node.listedRootHpc) {
      unnamed->push_back(&node);
    }
  }
}

// Prints one node, its detail lines and then its subtree, depth first. The prefix holds the
// columns drawn by the ancestors, and last tells whether a sibling follows, which decides both the
// connector and the column below it.
void WriteTree(const BootNodeReport& node, const std::string& prefix, bool last,
               std::ostream& out) {
  out << prefix << (last ? "`-- " : "|-- ") << NodeLine(node) << "\n";
  // A node with later siblings leaves a bar in its column so that the branch reaches the next
  // sibling; the last one leaves blanks.
  std::string childPrefix = prefix + (last ? "    " : "|   ");
  // Detail lines stand between a node and its children, so they carry a bar as well when children
  // follow. A last top-level node with children gets the child prefix "    " and the detail prefix
  // "    |   ".
  std::string detailPrefix = childPrefix + (node.children.empty() ? "    " : "|   ");
  if (node.hotPlugController) {
    out << detailPrefix << "reserve: " << ReserveText(node.reserve) << "\n";
    // The masks are shown only beside amounts; after a failed request ReserveText has already
    // given the status instead.
    if (node.reserve.status == EFI_SUCCESS)
      out << detailPrefix << AlignmentLine(node.reserve) << "\n";
    if (node.firmwareReserveKnown) {
      out << detailPrefix << "firmware: " << FirmwareReserveText(node.firmwareReserve) << "\n";
    }
  }
  // Either helper may return an empty string when it has nothing to show, and such a line is
  // dropped rather than printed as a bare prefix.
  for (const std::string& line : {WindowsLine(node), BarsLine(node)}) {
    if (!line.empty()) out << detailPrefix << line << "\n";
  }
  for (size_t i = 0; i < node.children.size(); ++i) {
    WriteTree(node.children[i], childPrefix, i + 1 == node.children.size(), out);
  }
}

std::string PathBytesText(const std::vector<uint8_t>& bytes, const char* separator) {
  return HexBytesText(bytes.data(), bytes.size(), separator);
}

// The path's text by the driver's own converter, or why there is none.
std::string PathText(const RootHpcReport& hpc, bool* rendered) {
  std::string text, error;
  *rendered = DevicePathText(hpc.pathBytes, &text, &error);
  // The returned string can be printed in both cases. A caller that must tell a real path from the
  // explanation checks rendered, as the JSON writer does to put null in place of the explanation.
  return *rendered ? text : "no text: " + error;
}

std::string BootTime(uint64_t reads) {
  // Below 1000 reads the count is itself the number of microseconds, so it is printed unchanged
  // and no fraction of a millisecond is needed.
  if (reads < kReadsPerMillisecond) return "about " + std::to_string(reads) + " µs";
  // Integer rounding to the nearest tenth: adding half the divisor before dividing turns 1250
  // reads into (12500 + 500) / 1000 = 13, shown as 1.3 ms, while 1249 gives 12 and 1.2 ms.
  uint64_t tenths = (reads * 10 + kReadsPerMillisecond / 2) / kReadsPerMillisecond;
  return "about " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms";
}

// Items arrive as plain text and are escaped here, at the point of writing. The JSON report takes
// the same strings unescaped and leaves the escaping to dump.
void WriteList(const char* title, const std::vector<std::string>& items, std::ostream& out) {
  out << title << ": ";
  if (items.empty()) {
    out << "none\n";
    return;
  }
  out << items.size() << "\n";
  for (const std::string& item : items) out << "  - " << EscapeControls(item) << "\n";
}

// Unlike ReserveText, this writes the amounts even after a failed request, so a script has to look
// at "status" before it uses them. Sizes stay in bytes and masks stay plain numbers.
OrderedJson ReserveJson(const ReserveReport& reserve) {
  OrderedJson object = OrderedJson::object();
  object["status"] = StatusText(reserve.status);
  object["hpcState"] = reserve.hpcState;
  object["attributes"] = reserve.attributes;
  object["busNumbers"] = reserve.busNumbers;
  object["memBytes"] = reserve.memBytes;
  object["memAlignMask"] = reserve.memAlignMask;
  object["pmemBytes"] = reserve.pmemBytes;
  object["pmemAlignMask"] = reserve.pmemAlignMask;
  object["pmemGranularity"] = reserve.pmemGranularity;
  object["ioBytes"] = reserve.ioBytes;
  return object;
}

// Builds the node and its subtree recursively. An ordered_json keeps keys in the order they are
// inserted, so moving an assignment here changes the output that two reports are compared by.
OrderedJson NodeJson(const BootNodeReport& node) {
  OrderedJson object = OrderedJson::object();
  object["bus"] = node.bus;
  object["device"] = node.device;
  object["function"] = node.function;
  object["kind"] = PciKindName(node.kind);
  object["name"] = node.name;
  if (node.isBridge) {
    // A default-constructed value is JSON null: the key stays present for a bridge without buses,
    // and a script does not mistake 0 for a real bus range. Both arms are wrapped because the
    // conditional needs one common type.
    object["secondaryBus"] = HasBuses(node) ? OrderedJson(node.secondaryBus) : OrderedJson();
    object["subordinateBus"] = HasBuses(node) ? OrderedJson(node.subordinateBus) : OrderedJson();
    object["hotPlugSlot"] = node.hotPlugSlot;
  }
  object["listedRootHpc"] = node.listedRootHpc;
  object["paddingRequested"] = node.hotPlugController;
  // The key is absent, not null, for a node that made no padding request; "paddingRequested" says
  // which case applies.
  if (node.hotPlugController) object["reserve"] = ReserveJson(node.reserve);
  object["bars"] = BarsJson(node);
  if (node.isBridge) object["windows"] = WindowsJson(node);
  if (node.hotPlugController && node.firmwareReserveKnown) {
    const FirmwareReserve& firmware = node.firmwareReserve;
    object["firmwareReserve"] = OrderedJson{{"busNumbers", firmware.busNumbers},
                                            {"memBytes", firmware.memBytes},
                                            {"pmemBytes", firmware.pmemBytes},
                                            {"ioBytes", firmware.ioBytes}};
  }
  OrderedJson children = OrderedJson::array();
  for (const BootNodeReport& child : node.children) children.push_back(NodeJson(child));
  object["children"] = std::move(children);
  return object;
}

// Padding requests and the reads they cost, summed by the number of switch
// upstream ports above the port: 0 (root ports), 1, 2, and 3 or more.
constexpr size_t kRequestDepths = 4;
// Indexed by the same depth as the sums in WriteRequestReads. If kRequestDepths grows, a name must
// be added too, since an entry without an initializer would be a null pointer.
constexpr const char* kRequestDepthNames[kRequestDepths] = {"at root ports", "behind one switch",
                                                            "behind two switches", "deeper"};

struct RequestReads {
  uint64_t requests = 0;
  uint64_t reads = 0;
};

// Visits every hot-plug controller with the switches above it.
template <typename Visit>
void ForEachPaddingRequest(const std::vector<BootNodeReport>& nodes, size_t switches,
                           Visit&& visit) {
  for (const BootNodeReport& node : nodes) {
    // The node is visited before its own switch is counted, so the visitor gets the number of
    // upstream ports strictly above it.
    if (node.hotPlugController) visit(node, switches);
    // Only an upstream port adds one, because a downstream port belongs to the same switch. A root
    // port is visited with 0, a downstream port of the first switch with 1, and one of a second
    // switch below that with 2.
    size_t below = switches + (node.kind == PciKind::SwitchUpstream ? 1 : 0);
    // The visitor is passed on as an lvalue, not forwarded, because the same callable is needed
    // again for the remaining nodes.
    ForEachPaddingRequest(node.children, below, visit);
  }
}

void WriteRequestReads(const BootReport& report, std::ostream& out) {
  RequestReads sums[kRequestDepths];
  for (const std::vector<BootNodeReport>& nodes : report.rootBridges) {
    ForEachPaddingRequest(nodes, 0, [&](const BootNodeReport& node, size_t switches) {
      // Deeper counts fold into the last slot: five switches above give index 3, "deeper". Without
      // the cap the index would run past the array.
      RequestReads& sum = sums[switches < kRequestDepths ? switches : kRequestDepths - 1];
      ++sum.requests;
      sum.reads += node.reserve.configReads;
    });
  }
  // Every depth gets its line even when it has no requests, so the text has the same shape for
  // each boot.
  for (size_t depth = 0; depth < kRequestDepths; ++depth) {
    out << "  padding requests " << kRequestDepthNames[depth] << ": " << sums[depth].requests
        << (sums[depth].requests == 1 ? " request, " : " requests, ") << sums[depth].reads
        << (sums[depth].reads == 1 ? " read\n" : " reads\n");
  }
}

// Each padding request with its reads, null where they cannot be observed.
OrderedJson RequestReadsJson(const BootReport& report) {
  OrderedJson requests = OrderedJson::array();
  for (const std::vector<BootNodeReport>& nodes : report.rootBridges) {
    ForEachPaddingRequest(nodes, 0, [&](const BootNodeReport& node, size_t switches) {
      OrderedJson request = OrderedJson::object();
      request["rootBridge"] = node.rootBridge;
      request["bus"] = node.bus;
      request["device"] = node.device;
      request["function"] = node.function;
      // The count is not capped here, unlike in the text report, so a script can tell depth 3 from
      // depth 5.
      request["switchesAbove"] = switches;
      request["configReads"] =
          report.configReadsKnown ? OrderedJson(node.reserve.configReads) : OrderedJson(nullptr);
      requests.push_back(std::move(request));
    });
  }
  return requests;
}

}  // namespace

std::string StatusText(EFI_STATUS status) {
  // The namespace qualifier is needed: an unqualified call would find this function itself and
  // recurse. A null name means the code is not in the table, and the digits are shown instead.
  const char* name = print_engine::StatusText(status);
  return name != nullptr ? name : HexText(status, 16, HexPrefix::None);
}

void WriteTextReport(const std::string& platformName, const BootReport& report,
                     const std::vector<std::string>& notes, std::ostream& out) {
  out << "Platform: " << EscapeControls(platformName) << "\n";
  out << "Driver entry: " << StatusText(report.entryStatus)
      << (report.protocolInstalled ? ", hot-plug protocol installed"
                                   : ", hot-plug protocol NOT installed")
      << "\n\n";

  out << "Root controllers: " << report.rootHpcs.size()
      << (report.rootHpcs.empty() && !notes.empty() ? " (see the notes)" : "") << "\n";
  for (const RootHpcReport& hpc : report.rootHpcs) {
    char index[16];
    // The index is right-aligned to two columns so that the list lines up to 99 entries. snprintf
    // is bounded by the buffer and cuts a longer number short rather than writing past it.
    std::snprintf(index, sizeof index, "  %2llu  ", static_cast<unsigned long long>(hpc.index));
    bool rendered = false;
    // The flag is not looked at in this report, because on failure the text already says why there
    // is no path.
    std::string text = PathText(hpc, &rendered);
    out << index << FunctionText(0, hpc.device, hpc.function) << "  " << text << "  bytes "
        << PathBytesText(hpc.pathBytes, " ");
    if (!hpc.sameHpbPath) out << "  (HpbDevicePath differs)";
    out << "\n";
  }

  for (size_t bridge = 0; bridge < report.rootBridges.size(); ++bridge) {
    const std::vector<BootNodeReport>& nodes = report.rootBridges[bridge];
    out << "\nRoot bridge " << bridge << (nodes.empty() ? ": no functions" : "") << "\n";
    for (size_t i = 0; i < nodes.size(); ++i) WriteTree(nodes[i], "", i + 1 == nodes.size(), out);
    // Apertures are looked up by the root bridge's number without a bounds test, so the boot must
    // supply an entry for each root bridge, including one with no functions.
    std::string apertures = AperturesLine(report.apertures[bridge]);
    if (!nodes.empty() && !apertures.empty()) out << apertures << "\n";
  }

  std::vector<const BootNodeReport*> unnamed;
  for (const std::vector<BootNodeReport>& nodes : report.rootBridges) {
    CollectUnnamedRootPorts(nodes, &unnamed);
  }
  if (!unnamed.empty()) {
    out << "\nHot-plug root ports the driver does not name: " << unnamed.size() << "\n";
    for (const BootNodeReport* node : unnamed) {
      // The cast makes the stream print a number even when the field is a byte-sized type, which
      // would otherwise come out as a character.
      out << "  - root bridge " << int(node->rootBridge) << " " << NodeLine(*node) << "\n";
    }
  }
  WritePlugSection(report, out);

  out << "\n";
  // Empty notes leave no trace, while the problems list is always written, as "none" when empty,
  // so that a reader can see that there were none.
  if (!notes.empty()) WriteList("Notes", notes, out);
  WriteList("Problems", ProblemTexts(report.problems), out);

  out << "Configuration reads by the driver: ";
  if (report.configReadsKnown) {
    out << report.configReads << " (" << BootTime(report.configReads)
        << " of boot time at about 1 µs a read)\n";
    WriteRequestReads(report, out);
  } else {
    out << "cannot be observed in this boot\n";
  }
}

void WriteJsonReport(const std::string& platformName, const BootReport& report,
                     const std::vector<std::string>& notes, std::ostream& out) {
  OrderedJson root = OrderedJson::object();
  root["platform"] = platformName;
  root["entryStatus"] = StatusText(report.entryStatus);
  root["protocolInstalled"] = report.protocolInstalled;
  OrderedJson hpcs = OrderedJson::array();
  for (const RootHpcReport& hpc : report.rootHpcs) {
    OrderedJson entry = OrderedJson::object();
    entry["index"] = hpc.index;
    entry["device"] = hpc.device;
    entry["function"] = hpc.function;
    bool rendered = false;
    std::string text = PathText(hpc, &rendered);
    // The explanation PathText returns on failure is not a path, so it is replaced by null;
    // "pathBytes" still carries the raw bytes.
    entry["pathText"] = rendered ? OrderedJson(text) : OrderedJson();
    entry["pathBytes"] = PathBytesText(hpc.pathBytes, "");
    entry["sameHpbPath"] = hpc.sameHpbPath;
    hpcs.push_back(std::move(entry));
  }
  root["rootHpcs"] = std::move(hpcs);
  OrderedJson hierarchy = OrderedJson::object();
  for (size_t bridge = 0; bridge < report.rootBridges.size(); ++bridge) {
    OrderedJson nodes = OrderedJson::array();
    for (const BootNodeReport& node : report.rootBridges[bridge]) nodes.push_back(NodeJson(node));
    hierarchy["rootBridge" + std::to_string(bridge)] = std::move(nodes);
  }
  root["hierarchy"] = std::move(hierarchy);
  OrderedJson apertures = OrderedJson::object();
  for (size_t bridge = 0; bridge < report.apertures.size(); ++bridge) {
    apertures["rootBridge" + std::to_string(bridge)] = AperturesJson(report.apertures[bridge]);
  }
  root["apertures"] = std::move(apertures);
  // The key exists only when something was plugged, so a script must test for it before reading.
  if (!report.plugs.empty()) root["plugs"] = PlugsJson(report);
  std::vector<const BootNodeReport*> unnamed;
  for (const std::vector<BootNodeReport>& nodes : report.rootBridges) {
    CollectUnnamedRootPorts(nodes, &unnamed);
  }
  OrderedJson unnamedJson = OrderedJson::array();
  for (const BootNodeReport* node : unnamed) {
    unnamedJson.push_back(OrderedJson{{"rootBridge", node->rootBridge},
                                      {"bus", node->bus},
                                      {"device", node->device},
                                      {"function", node->function},
                                      {"name", node->name}});
  }
  root["unnamedHotPlugRootPorts"] = std::move(unnamedJson);
  root["notes"] = notes;
  root["problems"] = ProblemTexts(report.problems);
  root["requestReads"] = RequestReadsJson(report);
  root["configReads"] =
      report.configReadsKnown ? OrderedJson(report.configReads) : OrderedJson(nullptr);
  // ASCII only: a name's control or direction characters come out as \u
  // escapes, and bytes that are not UTF-8 as U+FFFD.
  out << root.dump(2, ' ', true, OrderedJson::error_handler_t::replace) << "\n";
}
