/*
 * Turns a parsed dump into a simulated platform. Each function first becomes configuration bytes,
 * the functions are built into a tree of root buses, and the tree becomes the platform's nodes;
 * the root ports among the nodes of root bridge 0 then drive a Deriver, which fills in the setup
 * variables, policies and HOBs to match. Functions go by their index in the dump, and bytes, flags
 * and tree nodes meet by that number. What is decided on the way is worded as facts, which are
 * joined into the platform's description at the end.
 */
#include "tools/lspci/board_import.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "handoff/root_ports.h"
#include "include/byte_access.h"
#include "include/pci_registers.h"
#include "include/platform_layouts.h"
#include "sim/platform/bar_layout.h"
#include "sim/platform/byte_writer.h"
#include "sim/platform/default_platform.h"
#include "sim/platform/firmware_reserve.h"
#include "tools/lspci/config_synthesis.h"
#include "tools/lspci/listing_gaps.h"
#include "tools/lspci/lspci_hex.h"
#include "tools/lspci/lspci_tree.h"
#include "tools/platform/platform_file_layout.h"
#include "tools/platform/root_port_function_fields.h"
#include "tools/text/hex_text.h"

namespace {

using namespace pci;

// The range is 192 bytes and entries start on 4-byte boundaries: 192 / 4 = 48.
constexpr int kCapabilityWalkLimit = 48;  // entries that fit in 0x40 to 0xFF
constexpr uint8_t kWindowAlignBits = 20;  // memory windows come in 1 MiB granules
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = kKiB * 1024;
constexpr uint64_t kMaxBusCount = 0xFF;
constexpr uint64_t kMaxSizeMb = 0xFFFF;
constexpr uint64_t kMaxIoSizeKb = 0xFF;

// The offset of the PCI Express capability in config, or 0.
uint16_t FindPciExpress(const std::vector<uint8_t>& config) {
  // The list's one-byte pointers can lead anywhere in the first 256 bytes, so a shorter config
  // cannot be walked without reading past its end.
  if (config.size() < kHexStandardBytes) return 0;
  if ((config[kStatus] & kStatusCapabilitiesList) == 0) return 0;
  uint8_t layout = config[kHeaderType] & kHeaderLayoutMask;
  uint16_t offset =
      config[layout == kHeaderLayoutCardBus ? kCardBusCapabilitiesPointer : kCapabilitiesPointer] &
      kCapabilityPointerMask;
  // A pointer below the first capability offset, 0 included, ends the list. The count ends one
  // whose pointers run in a circle.
  for (int i = 0; i < kCapabilityWalkLimit && offset >= kFirstCapabilityOffset; ++i) {
    if (config[offset + kCapabilityId] == kCapabilityIdPciExpress) return offset;
    offset = config[offset + kCapabilityNext] & kCapabilityPointerMask;
  }
  return 0;
}

// With present false the other fields keep their zeros, so such a function counts as having no
// hot-plug slot and no Port Number.
struct PciExpressFacts {
  bool present = false;
  uint8_t portType = 0;
  bool hotPlug = false;
  uint8_t portNumber = 0;
};

PciExpressFacts ReadPciExpress(const std::vector<uint8_t>& config) {
  PciExpressFacts facts;
  uint16_t cap = FindPciExpress(config);
  // A capability that starts too near the end of the config counts as absent, since the register
  // reads below would run past the bytes.
  if (cap == 0 || cap + kPciExpressCapabilityBytes > config.size()) return facts;
  facts.present = true;
  facts.portType = static_cast<uint8_t>(
      (ReadUint16(config.data(), cap + kPciExpressCapabilities) >> kPortTypeShift) & kPortTypeMask);
  facts.hotPlug = (ReadUint32(config.data(), cap + kSlotCapabilities) & kSlotHotPlugCapable) != 0;
  // The Port Number is the top byte of Link Capabilities: 0x05000000 gives 5.
  facts.portNumber = static_cast<uint8_t>(ReadUint32(config.data(), cap + kLinkCapabilities) >>
                                          kLinkPortNumberShift);
  return facts;
}

PciKind KindOf(const std::vector<uint8_t>& config) {
  // The header layout decides first, so a PCI Express endpoint stays an Endpoint whatever its
  // capability says. A bridge whose bytes show no such capability is conventional, and ImportBoard
  // then does not collect it as a root port.
  if (!IsPciBridge(config)) return PciKind::Endpoint;
  PciExpressFacts facts = ReadPciExpress(config);
  if (!facts.present) return PciKind::ConventionalBridge;
  switch (facts.portType) {
    case kPortTypeRootPort:
      return PciKind::RootPort;
    case kPortTypeUpstream:
      return PciKind::SwitchUpstream;
    case kPortTypeDownstream:
      return PciKind::SwitchDownstream;
    // Other port types, such as a bridge from PCI Express to PCI, are treated as conventional
    // bridges.
    default:
      return PciKind::ConventionalBridge;
  }
}

// A device: domain, bus and device number.
using DeviceKey = std::tuple<uint32_t, uint8_t, uint8_t>;

DeviceKey DeviceOf(const LspciAddress& address) {
  return {address.domain, address.bus, address.device};
}

// How many functions of the dump each device has, counted once for the
// whole dump: a dump may name hundreds of thousands of functions.
std::map<DeviceKey, size_t> FunctionsPerDevice(const LspciDump& dump) {
  std::map<DeviceKey, size_t> counts;
  for (const LspciFunction& function : dump.functions) ++counts[DeviceOf(function.address)];
  return counts;
}

// Each function's bytes: a whole dump as it is, anything less built from
// the text (a -x header kept), multi-function when its device has others.
std::vector<uint8_t> FunctionBytes(const LspciFunction& function,
                                   const std::map<DeviceKey, size_t>& functionsPerDevice,
                                   bool* synthesised) {
  *synthesised = function.hex.size() < kHexStandardBytes;
  if (!*synthesised) return function.hex;
  // at() finds an entry only because the counts were taken over the same dump this function comes
  // from; a map of another dump could make it throw.
  bool hasSibling = functionsPerDevice.at(DeviceOf(function.address)) > 1;
  return SynthesiseConfig(function.text, function.hex, hasSibling);
}

// Rounds up without adding to value first, which could overflow near the top of the range. With
// unit 1 MiB, 1.5 MiB gives 2 and 0 gives 0; unit must not be 0.
uint64_t CeilDiv(uint64_t value, uint64_t unit) { return value / unit + (value % unit != 0); }

// Amounts in the units of the setup fields and padding records.
struct Amounts {
  uint8_t busCount = 0;
  uint16_t memSizeMb = 0;
  uint16_t pmemSizeMb = 0;
  uint8_t ioSizeKb = 0;
  std::string source;  // how they were found, for the description
};

std::string AmountsText(const Amounts& amounts) {
  return std::to_string(amounts.busCount) + " buses, memory " + std::to_string(amounts.memSizeMb) +
         " MiB, prefetchable " + std::to_string(amounts.pmemSizeMb) + " MiB, I/O " +
         std::to_string(amounts.ioSizeKb) + " KiB";
}

// Sizes are rounded up so that the amount is not below the reserve, and cut to the field's maximum
// before the cast. Without the cut, 300 buses would wrap to 44 in a byte; with it they become 255.
Amounts FromReserve(const FirmwareReserve& reserve) {
  Amounts amounts;
  amounts.busCount = static_cast<uint8_t>(std::min(reserve.busNumbers, kMaxBusCount));
  amounts.memSizeMb = static_cast<uint16_t>(std::min(CeilDiv(reserve.memBytes, kMiB), kMaxSizeMb));
  amounts.pmemSizeMb =
      static_cast<uint16_t>(std::min(CeilDiv(reserve.pmemBytes, kMiB), kMaxSizeMb));
  amounts.ioSizeKb = static_cast<uint8_t>(std::min(CeilDiv(reserve.ioBytes, kKiB), kMaxIoSizeKb));
  amounts.source = "from the firmware's reserve in the dump";
  // Compares the uncut values again, because an amount at its maximum may also be an exact fit:
  // 255 buses are not clipped, 256 are.
  bool clipped = reserve.busNumbers > kMaxBusCount ||
                 CeilDiv(reserve.memBytes, kMiB) > kMaxSizeMb ||
                 CeilDiv(reserve.pmemBytes, kMiB) > kMaxSizeMb ||
                 CeilDiv(reserve.ioBytes, kKiB) > kMaxIoSizeKb;
  if (clipped) amounts.source += " (cut to what the setup fields hold)";
  return amounts;
}

// A root port on bus 0 of root bridge 0, where the driver may name it.
struct RootPort {
  // Points into the platform's list for root bridge 0, so that list must not grow or move while a
  // RootPort is in use.
  PciNodeSpec* node = nullptr;
  std::string dumpedName;
  PciExpressFacts facts;
  // False when the config shows no reserve; the amounts then come from the default board and
  // reserve is not used.
  bool reserveKnown = false;
  FirmwareReserve reserve;
};

// "1, 6, 7, 27-29": the devices where the driver takes root ports, runs of
// three or more as a range.
std::string RootPortDevicesText() {
  // The set sorts the devices and drops repeats, which the run search below relies on.
  std::set<unsigned> devices(std::begin(kRootPorts.PchDevices), std::end(kRootPorts.PchDevices));
  for (const RootPortPlace& place : kRootPorts.SaPorts) devices.insert(place.Device);
  devices.insert(kRootPorts.IntegratedDevice);
  std::string text;
  for (auto at = devices.begin(); at != devices.end();) {
    auto end = at;
    while (std::next(end) != devices.end() && *std::next(end) == *end + 1) ++end;
    // Devices 27, 28 and 29 differ by 2 from first to last and become "27-29". For 6 and 7 the
    // difference is 1, so 6 is written alone and 7 has its turn in the next round.
    bool range = *end - *at >= 2;
    text += (text.empty() ? "" : ", ") + std::to_string(*at);
    if (range) text += "-" + std::to_string(*end);
    at = range ? std::next(end) : std::next(at);
  }
  return text;
}

// "1/0, 1/1, 1/2 and 6/0": the SA ports' places, device/function, in order.
std::string SaPortPlacesText() {
  std::vector<std::string> places;
  for (const RootPortPlace& place : kRootPorts.SaPorts) {
    places.push_back(std::to_string(place.Device) + "/" + std::to_string(place.Function));
  }
  std::string text;
  for (size_t i = 0; i < places.size(); ++i) {
    // The last place is joined with "and", the ones before it with commas, and the first has
    // nothing in front.
    text += (i == 0 ? "" : i + 1 == places.size() ? " and " : ", ") + places[i];
  }
  return text;
}

// Fills the platform's setup data from its root ports, one port at a time. The indexes and
// functions already taken are remembered across ports, so earlier ports have first choice and one
// object serves one Run.
class Deriver {
 public:
  Deriver(PlatformSpec& platform, const ImportOptions& options, std::vector<std::string>& facts,
          std::vector<std::string>& notices)
      : platform_(platform),
        options_(options),
        facts_(facts),
        notices_(notices),
        defaults_(DefaultPlatform()) {}

  void Run(const std::vector<RootPort>& ports) {
    // Comes before the ports, as DerivePchPort needs generation_ to tell which PCH ports the
    // driver can name.
    DeriveChipset();
    for (const RootPort& port : ports) {
      uint8_t device = port.node->device;
      uint8_t kind = RootPortKindOf(device);
      if (kind == PchPort) {
        DerivePchPort(port);
      } else if (kind == SaPort) {
        DeriveSaPort(port);
      } else if (kind == IntegratedPort) {
        DeriveIntegratedPort(port);
      } else if (port.facts.hotPlug) {
        Unnamed(port, "device " + std::to_string(device) +
                          " is none where the driver looks for root ports (" +
                          RootPortDevicesText() + ")");
      }
    }
  }

 private:
  void Fact(std::string text) { facts_.push_back(std::move(text)); }

  void Unnamed(const RootPort& port, const std::string& reason) {
    Fact("HotPlug+ root port " + port.dumpedName + " is not named by the driver: " + reason + ".");
  }

  PciNodeSpec* ChipsetNode() {
    // Looks on the root bus of bridge 0 only. The pointer leads into the platform, so
    // DeriveChipset can write a forced Device ID through it.
    for (PciNodeSpec& node : platform_.rootBridges[0]) {
      if (node.device == kChipsetDevice && node.function == kChipsetFunction) return &node;
    }
    return nullptr;
  }

  void DeriveChipset() {
    PciNodeSpec* chipset = ChipsetNode();
    // 0 stands for "not forced": GenerationDeviceId returns it for a generation that has no row in
    // the table.
    uint16_t forced = GenerationDeviceId(options_.chipsetGeneration);
    // The dumped chipset function is laid as the chipset itself.
    platform_.chipset.present = chipset == nullptr && forced != 0;
    if (forced != 0) platform_.chipset.deviceId = forced;
    uint16_t dumped = 0;
    // Both bytes of the Device ID must be there before they are read.
    bool known = chipset != nullptr && chipset->config.size() > kDeviceId + 1;
    if (known) dumped = ReadUint16(chipset->config.data(), kDeviceId);
    // In a synthesised config an ID of 0 means the listing gave none. In dumped bytes the 0 was
    // read from the function, so it is taken as given and looked up like another ID.
    bool idGiven = known && !(chipset->synthesised && dumped == 0);
    if (forced != 0) {
      // The ID is written into the node's own bytes as well, so that the function at 00:1f.0 and
      // the generation used for the ports agree.
      if (chipset != nullptr) Put16(chipset->config, kDeviceId, forced);
      Fact("Chipset: Device ID " + HexText(forced, 4) + " of generation " +
           std::to_string(options_.chipsetGeneration) + " laid at 00:1f.0 by --chipset" +
           (idGiven ? " in place of the dumped " + HexText(dumped, 4) : "") + ".");
      generation_ = FindPchGeneration(forced);
      return;
    }
    // Null from here on means that no PCH port can have hot-plug switched on; DerivePchPort still
    // records their functions.
    generation_ = idGiven ? FindPchGeneration(dumped) : nullptr;
    std::string what = chipset == nullptr ? "the dump has no 00:1f.0"
                       : idGiven          ? "00:1f.0 has Device ID " + HexText(dumped, 4)
                                          : "the dump gives no Device ID for 00:1f.0 (lspci -nn "
                                            "or -xxx gives one)";
    if (generation_ != nullptr) {
      Fact("Chipset: " + what + ", generation " + std::to_string(generation_->Generation) +
           " with " + std::to_string(generation_->RootPortCount) + " PCH root ports.");
      return;
    }
    // The known families and generations are listed from the table, so the message follows when a
    // row is added there.
    std::string families, generations;
    for (const PchGenerationRow& row : kPchGenerations) {
      families += (families.empty() ? "" : ", ") + HexText(row.DeviceIdFamily, 4);
      generations += (generations.empty() ? "" : "|") + std::to_string(row.Generation);
    }
    std::string message = what + ", which is none of the chipsets the driver recognises (" +
                          families + " families): it names no PCH root port on this machine; " +
                          "--chipset " + generations + " previews the board with that generation";
    Fact("Chipset: " + message + ".");
    notices_.push_back(message);
  }

  // The index of a PCH port: Port Number - 1 when that index belongs to its
  // device, else the device's first free index.
  int ChoosePchIndex(const RootPort& port) {
    const uint8_t* devices = kRootPorts.PchDevices;
    // The device's position in PchDevices picks its block of indexes. The device must be in that
    // list, which Run ensures by its kind check. Taking eight ports per device, the second device
    // owns indexes 8 to 15: Port Number 9 prefers index 8, while Port Number 3 prefers 2, lies
    // outside the block and gets the first free index.
    size_t eight = std::find(devices, devices + kPchRootPortDevices, port.node->device) - devices;
    size_t first = eight * kPchRootPortsPerDevice, last = first + kPchRootPortsPerDevice;
    // Port Number 0 wraps to a huge value here, and the test below shuts it out by name before it
    // is used.
    size_t preferred = size_t{port.facts.portNumber} - 1;
    if (port.facts.portNumber != 0 && preferred >= first && preferred < last &&
        usedPchIndex_.insert(preferred).second) {
      return static_cast<int>(preferred);
    }
    for (size_t index = first; index < last; ++index) {
      if (usedPchIndex_.insert(index).second) return static_cast<int>(index);
    }
    // Each index of the device is taken, which happens once it has had more ports than its block
    // holds.
    return -1;
  }

  Amounts AmountsFor(const RootPort& port, const Amounts& fallback) {
    if (port.reserveKnown) return FromReserve(port.reserve);
    Amounts amounts = fallback;
    // Replaces the source the fallback came with, so that the description tells a default amount
    // from one found in the dump.
    amounts.source = "the default board's, as the dump shows no reserve here";
    return amounts;
  }

  void DerivePchPort(const RootPort& port) {
    int index = ChoosePchIndex(port);
    if (index < 0) {
      if (port.facts.hotPlug) Unnamed(port, "its device has no free PCH root-port index left");
      return;
    }
    // Done before the hot-plug check, because the chipset's register places plain ports as well as
    // hot-plug ones.
    SetRootPortFunctionField(&platform_.chipset, static_cast<size_t>(index), port.node->function);
    std::string place = "PCH root port " + port.dumpedName + ": index " + std::to_string(index) +
                        " (Port Number " + std::to_string(port.facts.portNumber) + "), function " +
                        std::to_string(port.node->function) + " in the chipset's register";
    if (!port.facts.hotPlug) {
      Fact(place + ".");
      return;
    }
    if (generation_ == nullptr) {
      Unnamed(port, "the chipset is not one the driver recognises");
      return;
    }
    // The smaller of the two counts is the limit: the generation's because the driver looks no
    // further, the table's because index is about to address rootPortHotPlug.
    if (static_cast<size_t>(index) >=
        std::min<size_t>(generation_->RootPortCount, kPchRootPortCount)) {
      Unnamed(port, "index " + std::to_string(index) + " is beyond the " +
                        std::to_string(generation_->RootPortCount) +
                        " PCH root ports of generation " + std::to_string(generation_->Generation));
      return;
    }
    PchSetupSpec& pch = platform_.pchSetup;
    pch.present = true;
    pch.rootPortHotPlug[static_cast<size_t>(index)] = 1;
    std::string text = place + "; hot-plug on";
    // Hot-plug is switched by index, but the amounts below are stored by Port Number. The two can
    // differ when ChoosePchIndex had to fall back to a free index, so neither may stand in for the
    // other.
    uint8_t number = port.facts.portNumber;
    if (number < kPchSetupFirstPortNumber || number > kPchSetupLastPortNumber) {
      Fact(text + "; Port Number " + std::to_string(number) +
           " indexes no PchSetup amount, so the driver's defaults stand.");
      return;
    }
    // The driver reads a PCH port's Link Capabilities where Intel's root
    // ports keep them, 0x0C into a capability at 0x40.
    uint16_t cap = FindPciExpress(port.node->config);
    if (cap != kFirstCapabilityOffset) {
      text += "; its PCI Express capability is at " + HexText(cap, 2) +
              ", not at 0x40 where the driver reads the Port Number, so the driver finds "
              "other amounts than these";
    }
    Amounts amounts = AmountsFor(port, DefaultPchAmounts());
    // Port Numbers count from 1 and the arrays from 0: Port Number 5 fills slot 4.
    size_t at = number - 1u;
    pch.portBusCount[at] = amounts.busCount;
    pch.portMemSizeMb[at] = amounts.memSizeMb;
    pch.portIoSizeKb[at] = amounts.ioSizeKb;
    Fact(text + "; PchSetup amounts " + AmountsText(amounts) + ", " + amounts.source +
         (amounts.pmemSizeMb != 0 ? " (PchSetup has no prefetchable amount)" : "") + ".");
  }

  // The default board's hot-plug PCH port (its first switched-on one).
  Amounts DefaultPchAmounts() const {
    Amounts amounts;
    const PchSetupSpec& pch = defaults_.pchSetup;
    for (size_t i = 0; i < pch.rootPortHotPlug.size(); ++i) {
      // Only the first port that is switched on counts. If none is, the amounts stay zero; the
      // prefetchable amount stays zero in either case, as PchSetup has no field for it.
      if (pch.rootPortHotPlug[i] == 0) continue;
      amounts.busCount = pch.portBusCount[i];
      amounts.memSizeMb = pch.portMemSizeMb[i];
      amounts.ioSizeKb = pch.portIoSizeKb[i];
      break;
    }
    return amounts;
  }

  void DeriveSaPort(const RootPort& port) {
    // k is the port's place in SaPorts and selects its hot-plug switch. The amounts further down
    // go by function number instead.
    int k = -1;
    for (size_t i = 0; i < std::size(kRootPorts.SaPorts); ++i) {
      const RootPortPlace& place = kRootPorts.SaPorts[i];
      if (place.Device == port.node->device && place.Function == port.node->function) {
        k = static_cast<int>(i);
      }
    }
    if (!port.facts.hotPlug) return;
    if (k < 0) {
      Unnamed(port, "the SA root ports are " + SaPortPlacesText() + " only");
      return;
    }
    platform_.saPortPolicy.protocolPresent = true;
    platform_.saPortPolicy.hotPlug[static_cast<size_t>(k)] = 1;
    std::string text =
        "SA root port " + port.dumpedName + ": SA port " + std::to_string(k) + ", hot-plug on";
    size_t function = port.node->function;
    // Ports of different devices can share a function number, as 1/0 and 6/0 do, and so one set of
    // amounts. The first hot-plug port to arrive claims it; a later one keeps its hot-plug switch
    // but writes no amounts. Plain ports have returned by now and claim nothing.
    if (function >= kSaSetupPortCount || !usedSaFunction_.insert(function).second) {
      Fact(text + "; its SaSetup amounts (by function " + std::to_string(function) +
           ") are another port's.");
      return;
    }
    Amounts fallback;
    // The default board's amounts are looked up by function too, the same way they are stored
    // below.
    fallback.busCount = defaults_.saSetup.portBusCount[function];
    fallback.memSizeMb = defaults_.saSetup.portMemSizeMb[function];
    fallback.ioSizeKb = defaults_.saSetup.portIoSizeKb[function];
    Amounts amounts = AmountsFor(port, fallback);
    SaSetupSpec& sa = platform_.saSetup;
    sa.present = true;
    sa.portBusCount[function] = amounts.busCount;
    sa.portMemSizeMb[function] = amounts.memSizeMb;
    sa.portIoSizeKb[function] = amounts.ioSizeKb;
    Fact(text + "; SaSetup amounts " + AmountsText(amounts) + ", " + amounts.source +
         (amounts.pmemSizeMb != 0 ? " (SaSetup has no prefetchable amount)" : "") + ".");
  }

  // Integrated ports are numbered in the order of their functions; the
  // configuration HOB places each, and the override gives their amounts.
  void DeriveIntegratedPort(const RootPort& port) {
    // Counted before any return, so a port without hot-plug still uses up its number and the ports
    // after it keep theirs.
    size_t j = integratedCount_++;
    if (j >= kIntegratedRootPortCount) {
      if (port.facts.hotPlug) Unnamed(port, "the driver knows four integrated root ports");
      return;
    }
    // Filled in for a plain port as well: the HOB says where each integrated port is, and hot-plug
    // has a HOB of its own below.
    IntegratedPortConfigHobSpec& config = platform_.integratedPortConfigHob;
    config.present = true;
    config.valid = true;
    config.function[j] = port.node->function;
    config.enable[j] = 1;
    std::string text = "Integrated root port " + port.dumpedName + ": integrated port " +
                       std::to_string(j) + " at function " + std::to_string(port.node->function);
    if (!port.facts.hotPlug) {
      Fact(text + ".");
      return;
    }
    platform_.integratedPortHotPlugHob.present = true;
    platform_.integratedPortHotPlugHob.hotPlug[j] = 1;
    // The default record of the same port number serves for the amounts and, without a reserve,
    // for the alignments.
    const PaddingRecordSpec& standard = defaults_.integratedPadding.records[j];
    Amounts fallback;
    fallback.busCount = standard.busCount;
    fallback.memSizeMb = standard.memSizeMb;
    fallback.pmemSizeMb = standard.pmemSizeMb;
    Amounts amounts = AmountsFor(port, fallback);
    PaddingRecordSpec& record = platform_.integratedPadding.records[j];
    record.busCount = amounts.busCount;
    record.memSizeMb = amounts.memSizeMb;
    // Amount and alignment come from the same source: a reserve read from the dump is made of 1
    // MiB window granules, so it gets 20 bits (2^20 bytes), and a default amount keeps the default
    // record's alignment.
    record.memAlignBits = port.reserveKnown ? kWindowAlignBits : standard.memAlignBits;
    record.pmemSizeMb = amounts.pmemSizeMb;
    record.pmemAlignBits = port.reserveKnown ? kWindowAlignBits : standard.pmemAlignBits;
    platform_.integratedPadding.protocolPresent = true;
    // The record takes effect through the override, so its two switches and the port's own enable
    // go on together with it.
    SetupSpec& setup = platform_.setup;
    setup.present = true;
    setup.integratedOverrideEnable = 1;
    setup.paddingOverrideMaster = 1;
    setup.integratedPortEnable[j] = 1;
    Fact(text + ", hot-plug on; padding record " + AmountsText(amounts) + ", " + amounts.source +
         (amounts.ioSizeKb != 0 ? " (the record has no I/O amount)" : "") + ".");
  }

  PlatformSpec& platform_;
  const ImportOptions& options_;
  std::vector<std::string>& facts_;
  std::vector<std::string>& notices_;
  // A copy of the default board made once per object. It is only read, so changes to platform_ do
  // not alter the fallbacks.
  const PlatformSpec defaults_;
  // Set by DeriveChipset; null when the chipset is unknown or not recognised.
  const PchGenerationRow* generation_ = nullptr;
  std::set<size_t> usedPchIndex_;
  std::set<size_t> usedSaFunction_;
  size_t integratedCount_ = 0;
};

// Both lists run parallel to the dump's functions: entry i belongs to dump.functions[i], and
// TreeNode's function is that same index.
struct Converted {
  std::vector<std::vector<uint8_t>> config;
  std::vector<bool> synthesised;
};

// The BARs of lspci's Region lines that give a size, when they are BARs
// hardware can have; otherwise none, and a fact says why.
void AddBars(const LspciText& text, PciNodeSpec* node, std::vector<std::string>& facts) {
  std::vector<BarSpec> bars;
  for (const LspciRegion& region : text.regions) {
    BarSpec bar;
    bar.index = region.index;
    // I/O is tested first, as is64 tells only the two memory kinds apart.
    bar.kind = region.io ? BarKind::Io : region.is64 ? BarKind::Memory64 : BarKind::Memory32;
    bar.prefetchable = !region.io && region.prefetchable;
    bar.size = region.size;
    bars.push_back(bar);
  }
  // The BARs are judged as a set against the node's kind, so one that does not fit drops them all.
  // MakeNode has to set kind and name before it calls AddBars.
  std::string problem = BarsProblem(bars, node->kind);
  if (problem.empty()) {
    node->bars = std::move(bars);
  } else {
    // Cuts the name at its first blank, which leaves the address; a name without a blank is kept
    // whole.
    facts.push_back("The Region lines of " + node->name.substr(0, node->name.find(' ')) +
                    " are left out: " + problem + ".");
  }
}

// The address comes first and is followed by a blank, a form other code here depends on when it
// cuts the name back to its address. The domain is shown only when it is not 0.
std::string NodeName(const LspciFunction& function) {
  std::string name = AddressText(function.address, function.address.domain != 0);
  if (!function.text.description.empty()) name += " " + function.text.description;
  return name;
}

PciNodeSpec MakeNode(const LspciDump& dump, Converted& converted, const TreeNode& tree,
                     std::vector<std::string>& facts) {
  const LspciFunction& function = dump.functions[tree.function];
  PciNodeSpec node;
  node.device = function.address.device;
  node.function = function.address.function;
  // Copied rather than moved, as the converted bytes are still read afterwards, for the root buses
  // left out and through the tree's pointers.
  node.config = converted.config[tree.function];
  node.synthesised = converted.synthesised[tree.function];
  node.kind = KindOf(node.config);
  node.name = NodeName(function);
  AddBars(function.text, &node, facts);
  // The bus enumerator numbers PCI-to-PCI bridges only, so nothing below a
  // CardBus bridge answers on the simulated machine, and the bridge's own bus
  // numbers, which the firmware set for buses no longer there, are cleared.
  if (IsCardBusBridge(node.config)) {
    // The range takes in the primary, secondary and subordinate bus numbers; the + 1 is there
    // because fill stops before its end.
    std::fill(node.config.begin() + kPrimaryBus, node.config.begin() + kSubordinateBus + 1, 0);
    facts.push_back("CardBus bridge " + node.name.substr(0, node.name.find(' ')) +
                    ": bus numbers cleared and " + std::to_string(tree.children.size()) +
                    " function(s) behind it left out, as the bus enumerator numbers "
                    "PCI-to-PCI bridges only.");
    return node;
  }
  // Children keep the tree's order, and their facts follow those of their parent.
  for (const TreeNode& child : tree.children) {
    node.children.push_back(MakeNode(dump, converted, child, facts));
  }
  return node;
}

// The first function of the tree at a level past what a platform file holds
// (the root bus is level 1), or null.
const TreeNode* PastTheDeepestLevel(const std::vector<TreeNode>& nodes, int level) {
  for (const TreeNode& node : nodes) {
    // Tested before going down, so the search stops one level past the limit. With the root bus at
    // level 1, functions at level kMaxPciDepth are accepted and the first child of one of them is
    // returned.
    if (level > kMaxPciDepth) return &node;
    if (const TreeNode* deeper = PastTheDeepestLevel(node.children, level + 1)) return deeper;
  }
  return nullptr;
}

std::string RootBusText(const RootBus& root) {
  return HexText(root.domain, 4, HexPrefix::None, HexCase::Lower) + ":" +
         HexText(root.bus, 2, HexPrefix::None, HexCase::Lower);
}

// Root buses named before "and N more": a listing may hold thousands.
constexpr size_t kRootBusesNamed = 8;

// Adds to the caller's totals, so they must start at zero and can run over several root buses. A
// parent is counted before its children, which keeps the port names in tree order.
void CountSubtree(const TreeNode& node, const LspciDump& dump, const Converted& converted,
                  size_t* functions, std::vector<std::string>* hotPlugPorts) {
  ++*functions;
  const std::vector<uint8_t>& config = converted.config[node.function];
  // Any bridge with a hot-plug slot counts, so a switch's downstream port is named here as well as
  // a root port.
  if (IsPciBridge(config) && ReadPciExpress(config).hotPlug) {
    hotPlugPorts->push_back(AddressText(dump.functions[node.function].address, true));
  }
  for (const TreeNode& child : node.children) {
    CountSubtree(child, dump, converted, functions, hotPlugPorts);
  }
}

// The root buses past the simulation's two root bridges, kept out of it:
// which they are, how many functions they hold and their hot-plug ports.
std::string LeftOutRootBusesText(const std::vector<RootBus>& leftOut, const LspciDump& dump,
                                 const Converted& converted) {
  std::string names;
  size_t functions = 0;
  std::vector<std::string> hotPlugPorts;
  for (size_t i = 0; i < leftOut.size(); ++i) {
    // Only the names stop at the limit; functions and ports are counted on every bus. With 11
    // buses, 8 are named and "and 3 more" follows.
    if (i < kRootBusesNamed) names += (i == 0 ? "" : ", ") + RootBusText(leftOut[i]);
    for (const TreeNode& node : leftOut[i].functions) {
      CountSubtree(node, dump, converted, &functions, &hotPlugPorts);
    }
  }
  if (leftOut.size() > kRootBusesNamed) {
    names += " and " + std::to_string(leftOut.size() - kRootBusesNamed) + " more";
  }
  std::string text = (leftOut.size() == 1 ? "Root bus " : "Root buses ") + names + ", with " +
                     std::to_string(functions) + (functions == 1 ? " function" : " functions") +
                     (leftOut.size() == 1 ? ", is" : ", are") +
                     " left out of the simulation, which has two root bridges";
  if (hotPlugPorts.empty()) return text + "; none of them is a hot-plug port";
  text += "; among them the hot-plug ports ";
  for (size_t i = 0; i < hotPlugPorts.size() && i < kRootBusesNamed; ++i) {
    text += (i == 0 ? "" : ", ") + hotPlugPorts[i];
  }
  if (hotPlugPorts.size() > kRootBusesNamed) {
    text += " and " + std::to_string(hotPlugPorts.size() - kRootBusesNamed) + " more";
  }
  return text;
}

// The driver gives every prefetchable reserve one granularity, 64-bit only
// when SaSetup switches it on. A firmware that placed a hot-plug root port's
// prefetchable window above 4 GiB reserved 64-bit memory there, so the
// switch is set to match; the simulation then places those reserves in the
// 64-bit aperture as the machine did.
void DeriveWidePrefetchable(const std::vector<RootPort>& ports, PlatformSpec* platform,
                            std::vector<std::string>& facts) {
  std::string wide;
  for (const RootPort& port : ports) {
    // A port counts only if it has hot-plug and a reserve was read for it, since otherwise
    // pmemAbove4G says nothing about this board.
    if (!port.facts.hotPlug || !port.reserveKnown || !port.reserve.pmemAbove4G) continue;
    wide += (wide.empty() ? "" : ", ") + port.dumpedName;
  }
  // One such port is enough to set the switch, which then holds for the prefetchable reserves of
  // all ports.
  if (wide.empty()) return;
  platform->saSetup.present = true;
  platform->saSetup.pmem64BitEnable = 1;
  facts.push_back("SaSetup pmem64BitEnable on: the firmware placed the prefetchable window of " +
                  wide + " above 4 GiB, so the driver asks for 64-bit prefetchable padding.");
}

}  // namespace

// Returns the family ID itself rather than one particular chipset's, or 0 when no row has the
// generation.
uint16_t GenerationDeviceId(int generation) {
  for (const PchGenerationRow& row : kPchGenerations) {
    if (row.Generation == generation) return row.DeviceIdFamily;
  }
  return 0;
}

// The two checks that can fail come before *platform is reset, so when this returns false the
// platform and *notices are as they were. On success notices are added to those already there.
bool ImportBoard(const LspciDump& dump, const ImportOptions& options, PlatformSpec* platform,
                 std::vector<std::string>* notices, LspciError* error) {
  Converted converted;
  std::vector<TreeFunction> treeFunctions;
  size_t synthesisedCount = 0, extendedCount = 0;
  const std::map<DeviceKey, size_t> functionsPerDevice = FunctionsPerDevice(dump);
  for (size_t i = 0; i < dump.functions.size(); ++i) {
    bool synthesised = false;
    converted.config.push_back(FunctionBytes(dump.functions[i], functionsPerDevice, &synthesised));
    converted.synthesised.push_back(synthesised);
    // The flag adds 0 or 1. Functions with 256 bytes of hex fall under neither count.
    synthesisedCount += synthesised;
    extendedCount += dump.functions[i].hex.size() == kHexExtendedBytes;
  }
  // A loop of its own, because it takes the addresses of the converted bytes: while
  // converted.config was still growing, a push_back could have moved its entries and left earlier
  // pointers dangling.
  for (size_t i = 0; i < dump.functions.size(); ++i) {
    const LspciFunction& function = dump.functions[i];
    treeFunctions.push_back({function.address, function.path, function.line, &converted.config[i]});
  }
  std::vector<RootBus> roots;
  if (!BuildTree(treeFunctions, &roots, error)) return false;
  std::vector<RootBus> leftOut;
  if (roots.size() > platform->rootBridges.size()) {
    // The surplus root buses are moved out before resize destroys their places; they are needed
    // later for the notice.
    leftOut.assign(std::make_move_iterator(roots.begin() + platform->rootBridges.size()),
                   std::make_move_iterator(roots.end()));
    roots.resize(platform->rootBridges.size());
  }
  for (const RootBus& root : roots) {
    // Only the root buses that are kept are checked, as those left out never become nodes.
    if (const TreeNode* node = PastTheDeepestLevel(root.functions, 1)) {
      const LspciFunction& function = dump.functions[node->function];
      error->line = function.line;
      error->message = AddressText(function.address, true) + " lies below " +
                       std::to_string(kMaxPciDepth) + " bridges; expected at most " +
                       std::to_string(kMaxPciDepth) + " levels of functions, the most a " +
                       "platform file holds";
      return false;
    }
  }

  *platform = PlatformSpec{};
  std::vector<std::string> facts;
  // A caller that read the functions from elsewhere gives its own opening sentence in
  // options.source.
  facts.push_back(!options.source.empty()
                      ? options.source
                      : "Imported from lspci output: " + std::to_string(dump.functions.size()) +
                            " functions, " + std::to_string(extendedCount) +
                            " with 4096 bytes of hex, " + std::to_string(synthesisedCount) +
                            " synthesised from lspci's text.");
  // A root bus's place in roots is its root bridge number, whatever bus number it had on the
  // machine.
  for (size_t r = 0; r < roots.size(); ++r) {
    for (const TreeNode& tree : roots[r].functions) {
      platform->rootBridges[r].push_back(MakeNode(dump, converted, tree, facts));
    }
    std::string text =
        "Root bus " + RootBusText(roots[r]) + " is bus 0 of root bridge " + std::to_string(r);
    facts.push_back(text + (roots[r].bus == 0 ? "." : " (its functions keep their devices)."));
  }
  if (!leftOut.empty()) {
    std::string message = LeftOutRootBusesText(leftOut, dump, converted);
    facts.push_back(message + ".");
    notices->push_back(message);
  }
  if (options.listingGaps) DescribeListingGaps(dump, converted.synthesised, &facts, notices);

  // Collected only after the nodes are complete, because each RootPort keeps a pointer into
  // rootBridges[0]. The list's order also decides which port gets first choice of a shared index
  // or amount.
  std::vector<RootPort> ports;
  for (PciNodeSpec& node : platform->rootBridges[0]) {
    if (node.kind != PciKind::RootPort) continue;
    RootPort port;
    port.node = &node;
    port.dumpedName = node.name.substr(0, node.name.find(' '));
    port.facts = ReadPciExpress(node.config);
    port.reserveKnown = ReadFirmwareReserve(node.config, &port.reserve);
    ports.push_back(port);
  }
  // These ports are not handed to the Deriver, so without this fact a hot-plug port here would go
  // unmentioned.
  for (const PciNodeSpec& node : platform->rootBridges[1]) {
    if (node.kind == PciKind::RootPort && ReadPciExpress(node.config).hotPlug) {
      facts.push_back("HotPlug+ root port " + node.name.substr(0, node.name.find(' ')) +
                      " is not named by the driver: it names root ports of root bridge 0 only.");
    }
  }
  Deriver(*platform, options, facts, *notices).Run(ports);
  DeriveWidePrefetchable(ports, platform, facts);
  // Joined last, as each step above may still add a fact; they appear in the order they were
  // found.
  for (const std::string& fact : facts) {
    platform->description += (platform->description.empty() ? "" : " ") + fact;
  }
  return true;
}
