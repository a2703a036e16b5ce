// The two faces of a boot report. Both show the same facts; the text one
// turns byte counts and alignment masks into units a person reads at a glance.
#include "tools/report.h"

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "include/efi_pci_hot_plug_init.h"
#include "include/efi_status.h"
#include "tools/platform_file.h"
#include "tools/plug_report.h"
#include "tools/resource_report.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = kKiB * 1024;
// The state of a reserve with nothing to remark on; ReserveText mentions the state only when it
// differs from this.
constexpr uint64_t kExpectedHpcState = EFI_HPC_STATE_INITIALIZED | EFI_HPC_STATE_ENABLED;
constexpr uint64_t kReadsPerMillisecond = 1000;  // a configuration read takes about 1 µs

struct StatusName {
  EFI_STATUS status;
  const char* text;
};

// StatusText searches this table from the top, so the order does not matter. A status without an
// entry is shown as a number.
constexpr StatusName kStatusNames[] = {
    {EFI_SUCCESS, "Success"},
    {EFI_LOAD_ERROR, "Load Error"},
    {EFI_INVALID_PARAMETER, "Invalid Parameter"},
    {EFI_UNSUPPORTED, "Unsupported"},
    {EFI_BAD_BUFFER_SIZE, "Bad Buffer Size"},
    {EFI_BUFFER_TOO_SMALL, "Buffer Too Small"},
    {EFI_NOT_READY, "Not Ready"},
    {EFI_DEVICE_ERROR, "Device Error"},
    {EFI_OUT_OF_RESOURCES, "Out of Resources"},
    {EFI_NOT_FOUND, "Not Found"},
    {EFI_ACCESS_DENIED, "Access Denied"},
    {EFI_ABORTED, "Aborted"},
};

// The width is a minimum and zero-filled, with no "0x" in front: Hex(0x1C, 2) gives "1C". The
// buffer holds the 16 digits of the largest value and the terminator.
std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

// Wording for the text report only; the JSON report uses PciKindName. The return after the switch
// covers a value outside the listed kinds, and leaving out a default label lets compilers warn
// about a kind not handled here.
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

// The count in the largest of B, KiB, MiB, GiB that divides it exactly.
std::string ExactSize(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  // Zero divides by everything, so without the first test it would climb to "0 TiB" instead of
  // staying "0 B". 3145728 divides twice and gives "3 MiB", while 1536 stays "1536 B". The last
  // test stops at the end of the table.
  while (bytes != 0 && bytes % kKiB == 0 && unit + 1 < std::size(kUnits)) {
    bytes /= kKiB;
    ++unit;
  }
  return std::to_string(bytes) + " " + kUnits[unit];
}

// bytes in the given unit when it divides them, else exactly.
std::string SizeIn(uint64_t bytes, uint64_t unit, const char* unitName) {
  // Keeps the usual unit where it is exact, even for zero ("0 MiB"). Half a MiB falls through to
  // ExactSize and reads "512 KiB", so nothing is rounded away.
  if (bytes % unit == 0) return std::to_string(bytes / unit) + " " + unitName;
  return ExactSize(bytes);
}

// An alignment mask 2^n - 1 as the alignment 2^n.
std::string Alignment(uint64_t mask) {
  // Must come first: adding 1 to an all-ones mask wraps to 0, which would pass the next test and
  // print as "0 B".
  if (mask == ~uint64_t{0}) return "2^64 B";
  // A mask of the form 2^n - 1 shares no bits with its successor. 0xFFFFF passes and becomes "1
  // MiB", 0 becomes "1 B", and 0xFF0FF is shown as it is, since it is no single alignment.
  if ((mask & (mask + 1)) != 0) return "mask 0x" + Hex(mask, 1);
  return ExactSize(mask + 1);
}

std::string Granularity(uint64_t bits) {
  if (bits == 32 || bits == 64) return std::to_string(bits) + "-bit";
  return "granularity " + std::to_string(bits);
}

std::string ReserveText(const ReserveReport& reserve) {
  // After a failure only the status is shown, and the other fields are left out.
  if (reserve.status != EFI_SUCCESS) return "no reserve: " + StatusText(reserve.status);
  std::string text =
      std::to_string(reserve.busNumbers) + (reserve.busNumbers == 1 ? " bus" : " buses") +
      ", memory " + SizeIn(reserve.memBytes, kMiB, "MiB") + " (align " +
      Alignment(reserve.memAlignMask) + "), prefetchable " +
      SizeIn(reserve.pmemBytes, kMiB, "MiB") + " (align " + Alignment(reserve.pmemAlignMask) +
      ", " + Granularity(reserve.pmemGranularity) + "), I/O " +
      SizeIn(reserve.ioBytes, kKiB, "KiB");
  // State and attributes appear only when they differ from the expected values, so that a normal
  // reserve stays short and an odd one stands out.
  if (reserve.hpcState != kExpectedHpcState) text += ", state " + std::to_string(reserve.hpcState);
  if (reserve.attributes != EfiPaddingPciBus) {
    text += ", attributes " + std::to_string(reserve.attributes);
  }
  return text;
}

std::string NodeLine(const BootNodeReport& node) {
  // Bus and device are two hexadecimal digits each, as in "00:1C.4 root port".
  std::string line = Hex(node.bus, 2) + ":" + Hex(node.device, 2) + "." +
                     std::to_string(node.function) + " " + KindText(node.kind);
  if (!node.name.empty()) line += " \"" + node.name + "\"";
  if (node.isBridge) {
    line += ", buses " + Hex(node.secondaryBus, 2) + "-" + Hex(node.subordinateBus, 2);
  }
  if (node.hotPlugController) line += ", hot-plug";
  if (node.listedRootHpc) line += ", root controller";
  return line;
}

void WriteTree(const BootNodeReport& node, const std::string& prefix, bool last,
               std::ostream& out) {
  out << prefix << (last ? "`-- " : "|-- ") << NodeLine(node) << "\n";
  // Below a node with later siblings the vertical bar must run on to reach them; below the last
  // one there are only blanks. Both forms are four characters wide, which keeps the levels
  // aligned.
  std::string childPrefix = prefix + (last ? "    " : "|   ");
  // The details come before the children, so the bar is drawn through them when there is a child
  // to lead to.
  std::string detailPrefix = childPrefix + (node.children.empty() ? "    " : "|   ");
  if (node.hotPlugController) {
    out << detailPrefix << "reserve: " << ReserveText(node.reserve) << "\n";
  }
  // Both helpers return an empty string when there is nothing to show, and then no line is
  // printed.
  for (const std::string& line : {WindowsLine(node), BarsLine(node)}) {
    if (!line.empty()) out << detailPrefix << line << "\n";
  }
  for (size_t i = 0; i < node.children.size(); ++i) {
    WriteTree(node.children[i], childPrefix, i + 1 == node.children.size(), out);
  }
}

// The separator goes between bytes only: 02 01 0C gives "02 01 0C" with a space and "02010C" with
// an empty separator.
std::string PathBytesText(const std::vector<uint8_t>& bytes, const char* separator) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) text += (i ? separator : "") + Hex(bytes[i], 2);
  return text;
}

std::string BootTime(uint64_t reads) {
  if (reads < kReadsPerMillisecond) return "about " + std::to_string(reads) + " µs";
  // Rounds to a tenth of a millisecond in integers by adding half the divisor first: 1250 reads
  // give (12500 + 500) / 1000 = 13, shown as "1.3 ms".
  uint64_t tenths = (reads * 10 + kReadsPerMillisecond / 2) / kReadsPerMillisecond;
  return "about " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms";
}

// Unlike ReserveText, this gives all fields as plain numbers, in bytes and masks, even when the
// status is a failure.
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

OrderedJson NodeJson(const BootNodeReport& node) {
  OrderedJson object = OrderedJson::object();
  object["bus"] = node.bus;
  object["device"] = node.device;
  object["function"] = node.function;
  object["kind"] = PciKindName(node.kind);
  object["name"] = node.name;
  // The bus range and the windows exist only for bridges, and the reserve only for hot-plug
  // controllers, so readers of the JSON must expect those keys to be missing. The bars and
  // children keys are there for all nodes.
  if (node.isBridge) {
    object["secondaryBus"] = node.secondaryBus;
    object["subordinateBus"] = node.subordinateBus;
  }
  object["hotPlugController"] = node.hotPlugController;
  object["listedRootHpc"] = node.listedRootHpc;
  if (node.hotPlugController) object["reserve"] = ReserveJson(node.reserve);
  object["bars"] = BarsJson(node);
  if (node.isBridge) object["windows"] = WindowsJson(node);
  OrderedJson children = OrderedJson::array();
  for (const BootNodeReport& child : node.children) children.push_back(NodeJson(child));
  object["children"] = std::move(children);
  return object;
}

}  // namespace

std::string StatusText(EFI_STATUS status) {
  for (const StatusName& name : kStatusNames) {
    if (name.status == status) return name.text;
  }
  // All 16 digits are shown, so the high bit that marks an EFI error on 64-bit platforms stays
  // visible.
  return Hex(status, 16);
}

// Writes the report from top to bottom straight to the stream: entry status, root controllers, one
// tree per root bridge, plugs, problems and the cost in configuration reads. The apertures are
// looked up by root bridge number, so the report must hold an entry for each root bridge, even one
// without functions.
void WriteTextReport(const std::string& platformName, const BootReport& report, std::ostream& out) {
  out << "Platform: " << platformName << "\n";
  out << "Driver entry: " << StatusText(report.entryStatus)
      << (report.protocolInstalled ? ", hot-plug protocol installed"
                                   : ", hot-plug protocol NOT installed")
      << "\n\n";

  out << "Root controllers: " << report.rootHpcs.size() << "\n";
  for (const RootHpcReport& hpc : report.rootHpcs) {
    char head[64];
    std::snprintf(head, sizeof head, "  %2llu  device %2u function %u  ",
                  static_cast<unsigned long long>(hpc.index), hpc.device, hpc.function);
    out << head << PathBytesText(hpc.pathBytes, " ");
    if (!hpc.sameHpbPath) out << "  (bus path differs)";
    out << "\n";
  }

  for (size_t bridge = 0; bridge < report.rootBridges.size(); ++bridge) {
    const std::vector<BootNodeReport>& nodes = report.rootBridges[bridge];
    out << "\nRoot bridge " << bridge << (nodes.empty() ? ": no functions" : "") << "\n";
    // The functions on a root bus are drawn as siblings with an empty prefix, and the last of them
    // closes the tree.
    for (size_t i = 0; i < nodes.size(); ++i) WriteTree(nodes[i], "", i + 1 == nodes.size(), out);
    std::string apertures = AperturesLine(report.apertures[bridge]);
    if (!nodes.empty() && !apertures.empty()) out << apertures << "\n";
  }

  WritePlugSection(report, out);
  out << "\n";
  if (report.problems.empty()) {
    out << "Problems: none\n";
  } else {
    out << "Problems: " << report.problems.size() << "\n";
    for (const std::string& problem : report.problems) out << "  - " << problem << "\n";
  }

  out << "Configuration reads by the driver: ";
  // An unknown count is stated as such, so that it cannot be mistaken for a driver that made no
  // reads.
  if (report.configReadsKnown) {
    out << report.configReads << " (" << BootTime(report.configReads)
        << " of boot time at about 1 µs a read)\n";
  } else {
    out << "cannot be observed in this boot\n";
  }
}

// Collects the same facts under fixed keys and writes them at the end as a single document. Sizes
// and masks in a reserve stay numbers here, while statuses are the texts of StatusText.
void WriteJsonReport(const std::string& platformName, const BootReport& report, std::ostream& out) {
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
    entry["pathBytes"] = PathBytesText(hpc.pathBytes, "");
    entry["sameHpbPath"] = hpc.sameHpbPath;
    hpcs.push_back(std::move(entry));
  }
  root["rootHpcs"] = std::move(hpcs);
  OrderedJson hierarchy = OrderedJson::object();
  for (size_t bridge = 0; bridge < report.rootBridges.size(); ++bridge) {
    OrderedJson nodes = OrderedJson::array();
    for (const BootNodeReport& node : report.rootBridges[bridge]) nodes.push_back(NodeJson(node));
    // Root bridges without functions are kept as empty arrays, so the keys run without gaps from
    // rootBridge0.
    hierarchy["rootBridge" + std::to_string(bridge)] = std::move(nodes);
  }
  root["hierarchy"] = std::move(hierarchy);
  OrderedJson apertures = OrderedJson::object();
  for (size_t bridge = 0; bridge < report.apertures.size(); ++bridge) {
    apertures["rootBridge" + std::to_string(bridge)] = AperturesJson(report.apertures[bridge]);
  }
  root["apertures"] = std::move(apertures);
  // Left out when there were no plugs, whereas "problems" is written even when its array is empty.
  if (!report.plugs.empty()) root["plugs"] = PlugsJson(report);
  root["problems"] = report.problems;
  // Null means that the reads could not be observed, as distinct from 0. Both branches are wrapped
  // in OrderedJson because the conditional operator needs a common type.
  root["configReads"] =
      report.configReadsKnown ? OrderedJson(report.configReads) : OrderedJson(nullptr);
  // Names may hold invalid UTF-8; the replace handler substitutes it, where the default one would
  // throw and leave no report.
  out << root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) << "\n";
}
