/*
 * Walks the configuration space of both root bridges depth first, writes bus numbers into the
 * bridges it meets and records each function it finds as a report node. The driver's controller
 * list is read and initialised first, because the scan matches bridges against it. ScanBus and
 * NumberBridge call each other, one level per bus, and share nextBus_ as the counter of the root
 * bridge being scanned. Between opening and closing a hot-plug bridge's range the driver is asked
 * for padding, whose decoded bus count can widen that range. A problem is recorded and the walk
 * goes on.
 */
#include "sim/boot/enumerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "include/acpi_address_space.h"
#include "include/byte_access.h"
#include "include/efi_device_path.h"
#include "include/efi_status.h"
#include "include/hpc_types.h"
#include "include/pci_registers.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/firmware_reserve.h"
#include "sim/platform/pci_tree.h"
#include "sim/text/function_label.h"

namespace {

using namespace pci;

// The padding answer as firmware expects it: four descriptors, End Tag.
constexpr size_t kReserveDescriptors = 4;
constexpr size_t kReserveListBytes =
    kReserveDescriptors * kAcpiQwordDescriptorBytes + kAcpiEndTagBytes;
// Both memory descriptors have the same resource type, so only their position tells plain memory
// (second) from prefetchable memory (third).
constexpr uint8_t kReserveResTypes[kReserveDescriptors] = {
    ACPI_ADDRESS_SPACE_TYPE_BUS, ACPI_ADDRESS_SPACE_TYPE_MEM, ACPI_ADDRESS_SPACE_TYPE_MEM,
    ACPI_ADDRESS_SPACE_TYPE_IO};

// Root controller lists and device paths come from the driver: bound what is
// believed of them.
constexpr UINTN kMaxRootHpcs = 256;
constexpr size_t kMaxPathNodes = 64;

// Device path nodes the enumerator builds.
constexpr uint8_t kAcpiDpSubType = 0x01;
constexpr uint8_t kAcpiDpLength = 12;
constexpr uint32_t kPciHostBridgeHid = 0x0A0341D0;  // EISA id PNP0A03
constexpr uint8_t kPciDpSubType = 0x01;
constexpr uint8_t kPciDpLength = 6;
constexpr uint8_t kEndDpLength = 4;
// A listed controller's path is PciRoot(0x0)/Pci(device,function): the PCI
// node's function and device bytes follow the ACPI node and its own header.
constexpr size_t kRootHpcPathFunctionByte = kAcpiDpLength + kDevicePathHeaderBytes;
// With a 12-byte ACPI node and a 4-byte header, the function is byte 16 and the device byte 17, so
// a path needs at least 18 bytes to name both.
constexpr size_t kRootHpcPathDeviceByte = kRootHpcPathFunctionByte + 1;

// The widest possible value lets the bridge forward accesses to every bus from its secondary up,
// so bridges below can be numbered before the end of the range is known.
constexpr uint8_t kUnnumberedBus = 0xFF;  // subordinate while the bus below is scanned
constexpr int kLastBus = static_cast<int>(kBusesPerRootBridge) - 1;

// Lowest byte first, as device paths store numbers: 0x0A0341D0 becomes D0 41 03 0A.
void AppendUint32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> RootBridgePath(uint8_t rootBridge) {
  std::vector<uint8_t> path = {ACPI_DEVICE_PATH, kAcpiDpSubType, kAcpiDpLength, 0};
  AppendUint32(path, kPciHostBridgeHid);
  AppendUint32(path, rootBridge);
  return path;
}

// Works on its own copy, so the caller's path stays open and can still be extended for the
// functions below.
std::vector<uint8_t> WithEnd(std::vector<uint8_t> path) {
  path.insert(path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, kEndDpLength, 0});
  return path;
}

// The bytes of a driver-supplied path up to and including its end node, or
// what could be read before a malformed node or the node bound.
std::vector<uint8_t> PathBytes(const EFI_DEVICE_PATH_PROTOCOL* path) {
  std::vector<uint8_t> bytes;
  const uint8_t* node = reinterpret_cast<const uint8_t*>(path);
  for (size_t i = 0; node != nullptr && i < kMaxPathNodes; ++i) {
    uint16_t length = DevicePathNodeLength(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(node));
    // A length shorter than the header cannot lead to a next node; zero would even stay on the
    // same one.
    if (length < kDevicePathHeaderBytes) break;
    bytes.insert(bytes.end(), node, node + length);
    if (node[0] == END_DEVICE_PATH_TYPE && node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE) break;
    node += length;
  }
  return bytes;
}

// The path is the driver's own pointer, handed back to it in later calls. NumberBridge sets found,
// and Run reads it once both scans are over.
struct ListedRootHpc {
  EFI_DEVICE_PATH_PROTOCOL* path;
  uint8_t device;
  uint8_t function;
  bool found = false;
};

class Enumerator {
 public:
  Enumerator(const PlatformSpec& platform, EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol,
             BootReport& report)
      : platform_(platform), protocol_(protocol), report_(report) {}

  void Run() {
    if (protocol_ != nullptr) {
      ReadRootHpcList();
      InitializeRootHpcs();
    }
    for (uint8_t rootBridge = 0; rootBridge < 2; ++rootBridge) {
      // Each root bridge has its own bus numbers 00-FF. Bus 0 is the root bus itself, so the first
      // number to hand out is 1.
      nextBus_ = 1;
      ScanBus(rootBridge, 0, &platform_.rootBridges[rootBridge], RootBridgePath(rootBridge),
              report_.rootBridges[rootBridge]);
    }
    // This has to wait for the scans, which set found. Only bridges are matched, so a listed
    // address that holds some other function is reported here too.
    for (const ListedRootHpc& listed : listed_) {
      if (!listed.found) {
        BootProblem problem = Of(ProblemKind::ListedControllerMissing);
        problem.device = listed.device;
        problem.function = listed.function;
        Problem(problem);
      }
    }
  }

 private:
  void Problem(const BootProblem& problem) { report_.problems.push_back(problem); }

  static BootProblem Of(ProblemKind kind) {
    BootProblem problem;
    problem.kind = kind;
    return problem;
  }

  // A problem at a function of the tree.
  static BootProblem At(ProblemKind kind, uint8_t rootBridge, uint8_t bus, uint8_t device,
                        uint8_t function, const std::string& name) {
    BootProblem problem = Of(kind);
    problem.rootBridge = rootBridge;
    problem.bus = bus;
    problem.device = device;
    problem.function = function;
    problem.name = name;
    return problem;
  }

  static BootProblem At(ProblemKind kind, const BootNodeReport& node) {
    return At(kind, node.rootBridge, node.bus, node.device, node.function, node.name);
  }

  void ReadRootHpcList() {
    UINTN count = 0;
    EFI_HPC_LOCATION* list = nullptr;
    EFI_STATUS status = protocol_->GetRootHpcList(protocol_, &count, &list);
    // A null list is accepted only with a count of 0, which simply means no root controllers.
    if (EFI_ERROR(status) || (count != 0 && list == nullptr)) {
      Problem(Of(ProblemKind::RootHpcListFailed));
      return;
    }
    if (count > kMaxRootHpcs) {
      BootProblem problem = Of(ProblemKind::RootHpcListTooLong);
      problem.amount = count;
      problem.limit = kMaxRootHpcs;
      Problem(problem);
      count = kMaxRootHpcs;
    }
    for (UINTN i = 0; i < count; ++i) {
      RootHpcReport entry;
      entry.index = i;
      entry.pathBytes = PathBytes(list[i].HpcDevicePath);
      // Compares the pointers, not the contents: two equal paths stored separately count as
      // different.
      entry.sameHpbPath = list[i].HpbDevicePath == list[i].HpcDevicePath;
      if (entry.pathBytes.size() > kRootHpcPathDeviceByte) {
        entry.device = entry.pathBytes[kRootHpcPathDeviceByte];
        entry.function = entry.pathBytes[kRootHpcPathFunctionByte];
      }
      // listed_ keeps the driver's order, so an index into it is also the place in the driver's
      // list. The entry's fields are copied before the entry is moved into the report.
      listed_.push_back({list[i].HpcDevicePath, entry.device, entry.function});
      report_.rootHpcs.push_back(std::move(entry));
    }
  }

  // Every listed controller is initialised with an event of its own, as
  // firmware does to learn when a slow controller is ready; the events are
  // only tokens here, which the driver may signal.
  void InitializeRootHpcs() {
    // Sized once before the loop: the driver receives pointers to the elements, and growing the
    // vector later would invalidate them.
    events_.resize(listed_.size());
    for (size_t i = 0; i < listed_.size(); ++i) {
      EFI_HPC_STATE state = 0;
      uint64_t address = PciAddress(0, listed_[i].device, listed_[i].function);
      EFI_STATUS status =
          protocol_->InitializeRootHpc(protocol_, listed_[i].path, address, &events_[i], &state);
      // Success alone is not enough, the initialised bit must be set too. The controller stays in
      // listed_ either way and is still asked for padding when the scan meets it.
      if (EFI_ERROR(status) || (state & EFI_HPC_STATE_INITIALIZED) == 0) {
        BootProblem problem = Of(ProblemKind::RootHpcNotInitialised);
        problem.index = i;
        problem.device = listed_[i].device;
        problem.function = listed_[i].function;
        Problem(problem);
      }
    }
  }

  // The PCI address firmware passes: the layout of an HpcAddressKey without
  // the root-bridge bit.
  static uint64_t PciAddress(uint8_t bus, uint8_t device, uint8_t function) {
    return MakeHpcAddressKey(0, bus, device, function);
  }

  // The offset of the function's PCI Express capability, or 0.
  static uint16_t FindPciExpress(uint8_t rb, uint8_t bus, uint8_t dev, uint8_t fn) {
    const SimHardware& hw = Hardware();
    if ((hw.PeekConfig16(rb, bus, dev, fn, kStatus) & kStatusCapabilitiesList) == 0) return 0;
    uint16_t offset =
        hw.PeekConfig8(rb, bus, dev, fn, kCapabilitiesPointer) & kCapabilityPointerMask;
    // The walk ends at a pointer below the first valid offset, which includes the terminating 0;
    // the entry bound stops a list that loops back on itself.
    for (uint32_t i = 0; i < kCapabilityListMaxEntries && offset >= kFirstCapabilityOffset; ++i) {
      if (hw.PeekConfig8(rb, bus, dev, fn, offset + kCapabilityId) == kCapabilityIdPciExpress)
        return offset;
      offset = hw.PeekConfig8(rb, bus, dev, fn, offset + kCapabilityNext) & kCapabilityPointerMask;
    }
    return 0;
  }

  static bool SlotIsHotPlugCapable(uint8_t rb, uint8_t bus, uint8_t dev, uint8_t fn) {
    uint16_t cap = FindPciExpress(rb, bus, dev, fn);
    // Without this return, offset 0 would make the next read take a register of the standard
    // header for slot capabilities.
    if (cap == 0) return false;
    return (Hardware().PeekConfig32(rb, bus, dev, fn, cap + kSlotCapabilities) &
            kSlotHotPlugCapable) != 0;
  }

  ListedRootHpc* FindListed(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function) {
    // Listed controllers are known by device and function alone, so the same pair on a deeper bus
    // or on root bridge 1 must not match.
    if (rootBridge != 0 || bus != 0) return nullptr;
    for (ListedRootHpc& listed : listed_) {
      if (listed.device == device && listed.function == function) return &listed;
    }
    return nullptr;
  }

  static const PciNodeSpec* FindSpec(const std::vector<PciNodeSpec>* nodes, uint8_t device,
                                     uint8_t function) {
    if (nodes == nullptr) return nullptr;
    for (const PciNodeSpec& node : *nodes) {
      if (node.device == device && node.function == function) return &node;
    }
    return nullptr;
  }

  // Asks for the padding of one controller and frees the answer.
  ReserveReport RequestPadding(EFI_DEVICE_PATH_PROTOCOL* path, uint64_t address,
                               const BootNodeReport& node) {
    ReserveReport reserve;
    EFI_HPC_STATE state = 0;
    VOID* padding = nullptr;
    EFI_HPC_PADDING_ATTRIBUTES attributes = EfiPaddingPciBus;
    // The counters are running totals; subtracting the values taken here leaves the reads made
    // during this one request.
    const uint64_t readsBefore = Hardware().ReadCount();
    const uint64_t repeatsBefore = Hardware().RepeatedReads();
    Hardware().ForgetReadsSeen();
    const auto start = std::chrono::steady_clock::now();
    reserve.status =
        protocol_->GetResourcePadding(protocol_, path, address, &state, &padding, &attributes);
    // Adds up over all the requests of the boot. The clock is steady, so changes of the wall clock
    // cannot distort it.
    report_.paddingRequestNanoseconds +=
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    reserve.configReads = Hardware().ReadCount() - readsBefore;
    reserve.repeatedReads = Hardware().RepeatedReads() - repeatsBefore;
    if (EFI_ERROR(reserve.status)) {
      // The outputs of a failed call are not used, nor is anything freed.
      Problem(At(ProblemKind::PaddingRequestFailed, node));
      return reserve;
    }
    reserve.hpcState = state;
    reserve.attributes = attributes;
    if (padding == nullptr) {
      Problem(At(ProblemKind::PaddingAnswerMissing, node));
      return reserve;
    }
    std::string problem;
    // A malformed answer is reported, yet the status stays a success and the decoded fields are
    // kept, so NumberBridge still applies the bus count.
    if (!DecodeReserve(static_cast<const uint8_t*>(padding), &reserve, &problem)) {
      BootProblem malformed = At(ProblemKind::PaddingAnswerMalformed, node);
      malformed.detail = problem;
      Problem(malformed);
    }
    // After a successful call the buffer is the caller's to free, malformed or not. This must
    // follow the decoding, which copies the numbers out of it.
    Firmware().SystemTable()->BootServices->FreePool(padding);
    return reserve;
  }

  // Numbers the bridges on bus and everything below them; returns the highest
  // bus number in use at or below bus.
  int ScanBus(uint8_t rb, uint8_t bus, const std::vector<PciNodeSpec>* specs,
              const std::vector<uint8_t>& prefix, std::vector<BootNodeReport>& out) {
    // A bus without bridges returns its own number, so the bridge above it ends its range there.
    int highest = bus;
    SimHardware& hw = Hardware();
    ReportUnreachable(rb, bus, specs);
    for (uint32_t d = 0; d < kDevicesPerBus; ++d) {
      uint8_t dev = static_cast<uint8_t>(d);
      // A device answers at function 0; only a multi-function one further.
      if (hw.PeekConfig16(rb, bus, dev, 0, kVendorId) == kAbsentVendorId) continue;
      bool multiFunction =
          (hw.PeekConfig8(rb, bus, dev, 0, kHeaderType) & kHeaderMultiFunction) != 0;
      // A single-function device may answer at every function number, so probing further could
      // list the same function several times.
      uint32_t functions = multiFunction ? kFunctionsPerDevice : 1;
      for (uint32_t f = 0; f < functions; ++f) {
        uint8_t fn = static_cast<uint8_t>(f);
        // Function numbers may have gaps, so an absent one is skipped rather than ending the loop.
        if (hw.PeekConfig16(rb, bus, dev, fn, kVendorId) == kAbsentVendorId) continue;
        const PciNodeSpec* described = FindSpec(specs, dev, fn);
        BootNodeReport node;
        node.rootBridge = rb;
        node.bus = bus;
        node.device = dev;
        node.function = fn;
        // The class code read from configuration space decides what is a bridge; the description
        // supplies only the name, the kind and the firmware's reserve.
        node.isBridge = hw.PeekConfig8(rb, bus, dev, fn, kBaseClass) == kBridgeBaseClass &&
                        hw.PeekConfig8(rb, bus, dev, fn, kSubClass) == kPciToPciSubClass;
        node.kind = described != nullptr
                        ? described->kind
                        : (node.isBridge ? PciKind::ConventionalBridge : PciKind::Endpoint);
        if (described != nullptr) {
          node.name = described->name;
          node.firmwareReserveKnown = ReadFirmwareReserve(described->config, &node.firmwareReserve);
        }
        // NumberBridge fills the node through the reference, children included, so it has to run
        // before the node is moved into the report.
        if (node.isBridge) highest = std::max(highest, NumberBridge(node, described, prefix));
        out.push_back(std::move(node));
      }
    }
    return highest;
  }

  // Functions of the description that no enumerator can reach: a device
  // without function 0 does not answer at all.
  void ReportUnreachable(uint8_t rb, uint8_t bus, const std::vector<PciNodeSpec>* specs) {
    if (specs == nullptr) return;
    for (const PciNodeSpec& described : *specs) {
      // Numbers beyond the devices of a bus or the functions of a device are never probed, so they
      // are unreachable as well. A described 05.3 without a 05.0 fails the second test.
      bool numbered = described.device < kDevicesPerBus && described.function < kFunctionsPerDevice;
      if (!numbered || FindSpec(specs, described.device, 0) == nullptr) {
        Problem(At(ProblemKind::Unreachable, rb, bus, described.device, described.function,
                   described.name));
      }
    }
  }

  // Takes the next bus number for the bridge, opens its range, asks for padding where the bridge
  // is a hot-plug controller, scans below and then closes the range. Returns the highest bus the
  // bridge covers, or its own bus when it stays unnumbered, which leaves the caller's maximum
  // unchanged.
  int NumberBridge(BootNodeReport& node, const PciNodeSpec* described,
                   const std::vector<uint8_t>& prefix) {
    SimHardware& hw = Hardware();
    uint8_t rb = node.rootBridge, bus = node.bus, dev = node.device, fn = node.function;
    node.hotPlugSlot = SlotIsHotPlugCapable(rb, bus, dev, fn);
    // A listed controller that is present counts as found even when no bus
    // number is left for it, so it is not also reported as missing.
    ListedRootHpc* listed = FindListed(rb, bus, dev, fn);
    node.listedRootHpc = listed != nullptr;
    if (listed != nullptr) listed->found = true;
    if (nextBus_ > kLastBus) {
      Problem(At(ProblemKind::NoBusLeft, node));
      return bus;
    }
    // The number is taken before the scan below, so buses under this bridge get higher numbers
    // than its secondary bus.
    uint8_t secondary = static_cast<uint8_t>(nextBus_++);
    hw.WriteConfig8(rb, bus, dev, fn, kPrimaryBus, bus);
    hw.WriteConfig8(rb, bus, dev, fn, kSecondaryBus, secondary);
    hw.WriteConfig8(rb, bus, dev, fn, kSubordinateBus, kUnnumberedBus);
    node.secondaryBus = secondary;
    // The bridge now routes its secondary bus: what lies below answers there.
    if (described != nullptr) LayPciBus(rb, secondary, described->children);

    // Kept without an end node, because the same bytes are the prefix for everything below. In a
    // PCI node the function comes before the device.
    std::vector<uint8_t> path = prefix;
    path.insert(path.end(), {HARDWARE_DEVICE_PATH, kPciDpSubType, kPciDpLength, 0, fn, dev});

    uint64_t reservedBuses = 0;
    // A listed controller is asked even when its slot does not report hot-plug capability; any
    // other bridge needs that bit.
    if (protocol_ != nullptr && (listed != nullptr || node.hotPlugSlot)) {
      node.hotPlugController = true;
      // Listed controllers are asked with the driver's own path; the others
      // with one built here, kept alive for the rest of the boot.
      EFI_DEVICE_PATH_PROTOCOL* requestPath =
          listed != nullptr ? listed->path : KeepPath(WithEnd(path));
      // Asked while the subordinate bus is still FF, so the driver can reach the buses below. The
      // address carries no root bridge, so only the path tells equal addresses of the two root
      // bridges apart.
      node.reserve = RequestPadding(requestPath, PciAddress(bus, dev, fn), node);
      if (!EFI_ERROR(node.reserve.status)) reservedBuses = node.reserve.busNumbers;
    }

    int highest = ScanBus(rb, secondary, described != nullptr ? &described->children : nullptr,
                          path, node.children);
    if (reservedBuses != 0) {
      // The secondary bus is the first of the reserved ones: secondary 3 with 8 buses ends at 10,
      // not 11. With secondary F8 (248) and 16 buses the end would be 263, so it is cut to 255.
      uint64_t wanted = secondary + reservedBuses - 1;
      if (wanted > static_cast<uint64_t>(kLastBus)) {
        BootProblem problem = At(ProblemKind::BusRangePastLastBus, node);
        problem.amount = reservedBuses;
        problem.firstBus = secondary;
        Problem(problem);
        wanted = kLastBus;
      }
      // The reserve includes the buses found below and is not added to them: with a reserve ending
      // at 10, buses found up to 5 give 10, and up to 12 give 12.
      highest = std::max(highest, static_cast<int>(wanted));
    }
    uint8_t subordinate = static_cast<uint8_t>(highest);
    hw.WriteConfig8(rb, bus, dev, fn, kSubordinateBus, subordinate);
    node.subordinateBus = subordinate;
    // Skips reserved numbers that no bridge uses yet, so the next bridge starts after this range.
    // A range ending at FF leaves 256, which the check above takes as none left.
    nextBus_ = std::max(nextBus_, highest + 1);
    return highest;
  }

  // Each path has a heap block of its own, so a pointer handed to the driver stays valid while
  // paths_ grows, until the Enumerator is destroyed.
  EFI_DEVICE_PATH_PROTOCOL* KeepPath(std::vector<uint8_t> bytes) {
    paths_.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
    return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(paths_.back()->data());
  }

  const PlatformSpec& platform_;
  EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol_;
  BootReport& report_;
  // Must not grow once ReadRootHpcList is done, since FindListed hands out pointers to its
  // elements.
  std::vector<ListedRootHpc> listed_;
  std::vector<uint64_t> events_;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> paths_;
  // The lowest number neither used nor reserved on the current root bridge; an int, because it
  // reaches 256 where a byte would wrap to 0.
  int nextBus_ = 1;
};

}  // namespace

bool DecodeReserve(const uint8_t* list, ReserveReport* reserve, std::string* problem) {
  const uint8_t* bus = list;
  const uint8_t* mem = list + kAcpiQwordDescriptorBytes;
  const uint8_t* pmem = list + 2 * kAcpiQwordDescriptorBytes;
  const uint8_t* io = list + 3 * kAcpiQwordDescriptorBytes;
  // The bus descriptor stores one less than the count, so 7 means 8 buses. A field of all ones
  // wraps to 0, which NumberBridge treats as no reserve.
  reserve->busNumbers = ReadUint64(bus, kAcpiQwordAddrLenOffset) + 1;
  reserve->memBytes = ReadUint64(mem, kAcpiQwordAddrLenOffset);
  // The range maximum carries the alignment minus one here: 0xFFFFF asks for 1 MiB alignment.
  reserve->memAlignMask = ReadUint64(mem, kAcpiQwordRangeMaxOffset);
  reserve->pmemBytes = ReadUint64(pmem, kAcpiQwordAddrLenOffset);
  reserve->pmemAlignMask = ReadUint64(pmem, kAcpiQwordRangeMaxOffset);
  reserve->pmemGranularity = ReadUint64(pmem, kAcpiQwordGranularityOffset);
  reserve->ioBytes = ReadUint64(io, kAcpiQwordAddrLenOffset);

  // The checks run after the fields are filled, so a caller has numbers to show even for a bad
  // list. The first descriptor that fails names the problem.
  for (size_t i = 0; i < kReserveDescriptors; ++i) {
    const uint8_t* descriptor = list + i * kAcpiQwordDescriptorBytes;
    if (descriptor[kAcpiQwordDescOffset] != ACPI_QWORD_ADDRESS_SPACE_DESCRIPTOR ||
        ReadUint16(descriptor, kAcpiQwordLenOffset) != kAcpiQwordDescriptorLen ||
        descriptor[kAcpiQwordResTypeOffset] != kReserveResTypes[i]) {
      *problem = "descriptor " + std::to_string(i) + " of the padding answer is malformed";
      return false;
    }
  }
  // Only the tag byte is compared; the checksum byte after it is not looked at.
  if (list[kReserveListBytes - kAcpiEndTagBytes] != ACPI_END_TAG_DESCRIPTOR) {
    *problem = "the padding answer has no End Tag";
    return false;
  }
  return true;
}

void EnumeratePlatform(const PlatformSpec& platform, EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol,
                       BootReport& report) {
  Enumerator(platform, protocol, report).Run();
}
