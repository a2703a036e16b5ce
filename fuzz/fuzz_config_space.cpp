// Padding requests on fuzzed configuration space. A random set of functions
// is laid on both root bridges: bridges with random secondary and subordinate
// buses, PCI Express ports of any type with or without hot-plug slots,
// endpoints, conventional bridges, and raw register writes over them (which
// reach capability lists that loop, end early or point below the header).
// The driver is then started on a small platform and asked, through its
// installed protocol, for the padding of random keys. Every answer must be a
// well-formed descriptor list, asking again must give the same list, no
// request may read more than the stated bound for one request
// (sim/hardware/read_bound.h), and the pool must hold only the driver's own
// buffers.
//
// Input: a flags byte; the setup amounts (bus count, memory MB as 16 bits,
// I/O KB) given to every PCH and SA port; the function count, then per
// function: placement byte, bus, device/function, secondary bus, subordinate
// bus, port type, Link port number, poke count, and that many (offset,
// value) pairs; then the request count and per request: root-bridge UID
// byte, bus, device/function, key root-bridge bit, register byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver_entry.h"
#include "firmware/memory.h"
#include "fuzz/fuzz_support.h"
#include "include/efi_status.h"
#include "include/hpc_types.h"
#include "sim/boot/enumerator.h"
#include "sim/hardware/hardware.h"
#include "sim/hardware/read_bound.h"
#include "sim/platform/pci_tree.h"
#include "sim/platform/platform_firmware.h"

namespace {

// A handful of functions and requests keep one input to a few full scans of
// the 65536 functions of a root bridge.
constexpr uint8_t kMaxFunctions = 16;
constexpr uint8_t kMaxPokes = 12;
constexpr uint8_t kMaxRequests = 4;

// Flags.
constexpr uint8_t kPmem64Bit = 1 << 0;
constexpr uint8_t kPchSetupPresent = 1 << 1;
constexpr uint8_t kSaSetupPresent = 1 << 2;
constexpr uint8_t kChipsetPresent = 1 << 3;

// Placement byte of a function.
constexpr uint8_t kPlacementRootBridge = 1 << 0;
constexpr unsigned kPlacementTemplateShift = 1;  // bits 1-3
constexpr uint8_t kPlacementTemplateMask = 0x7;
constexpr uint8_t kPlacementHotPlug = 1 << 4;
constexpr uint8_t kPlacementMultiFunction = 1 << 5;

// The PCI Express capability of every template lies here (sim/pci_tree.cpp).
constexpr uint16_t kTemplateCapability = pci::kFirstCapabilityOffset;

// Templates a function starts from before its pokes: none (all zero but
// present), each kind the platform builder lays, and a bridge whose port
// type comes from the input as it stands.
enum Template : uint8_t {
  kRaw = 0,
  kRootPort,
  kSwitchUpstream,
  kSwitchDownstream,
  kEndpoint,
  kConventionalBridge,
  kAnyPortType,
  kRawBridge,
};

PciKind KindOf(uint8_t choice) {
  switch (choice) {
    case kSwitchUpstream:
      return PciKind::SwitchUpstream;
    case kSwitchDownstream:
      return PciKind::SwitchDownstream;
    case kEndpoint:
      return PciKind::Endpoint;
    case kConventionalBridge:
      return PciKind::ConventionalBridge;
    default:
      return PciKind::RootPort;
  }
}

void LayFunction(FuzzInput& input) {
  const uint8_t placement = input.Byte();
  const uint8_t rootBridge = placement & kPlacementRootBridge;
  const uint8_t bus = input.Byte();
  const uint8_t devfn = input.Byte();
  const uint8_t device = devfn >> 3;
  const uint8_t function = devfn & 7;
  const uint8_t secondary = input.Byte();
  const uint8_t subordinate = input.Byte();
  const uint8_t portType = input.Byte();
  const uint8_t portNumber = input.Byte();
  const uint8_t pokes = input.Byte() % (kMaxPokes + 1);
  const uint8_t choice = (placement >> kPlacementTemplateShift) & kPlacementTemplateMask;

  SimHardware& hw = Hardware();
  if (choice == kRaw || choice == kRawBridge) {
    hw.AddFunction(rootBridge, bus, device, function);
    if (choice == kRawBridge) {
      hw.WriteConfig8(rootBridge, bus, device, function, pci::kBaseClass, pci::kBridgeBaseClass);
      hw.WriteConfig8(rootBridge, bus, device, function, pci::kSubClass, pci::kPciToPciSubClass);
      hw.WriteConfig8(rootBridge, bus, device, function, pci::kHeaderType,
                      pci::kHeaderLayoutBridge);
    }
  } else {
    PciNodeSpec node;
    node.kind = KindOf(choice);
    node.device = device;
    node.function = function;
    node.hotPlugCapable = (placement & kPlacementHotPlug) != 0;
    node.portNumber = portNumber;
    std::vector<PciNodeSpec> nodes{node};
    // An endpoint beside it on the next function makes the builder set the
    // multi-function bit.
    if (placement & kPlacementMultiFunction) {
      PciNodeSpec sibling = node;
      sibling.function = static_cast<uint8_t>((function + 1) & 7);
      sibling.kind = PciKind::Endpoint;
      nodes.push_back(sibling);
    }
    LayPciBus(rootBridge, bus, nodes);
    if (choice == kAnyPortType) {
      uint16_t capabilities = hw.PeekConfig16(rootBridge, bus, device, function,
                                              kTemplateCapability + pci::kPciExpressCapabilities);
      capabilities =
          static_cast<uint16_t>((capabilities & ~(pci::kPortTypeMask << pci::kPortTypeShift)) |
                                ((portType & pci::kPortTypeMask) << pci::kPortTypeShift));
      hw.WriteConfig16(rootBridge, bus, device, function,
                       kTemplateCapability + pci::kPciExpressCapabilities, capabilities);
    }
  }
  if (IsBridgeKind(KindOf(choice)) || choice == kRawBridge) {
    hw.WriteConfig8(rootBridge, bus, device, function, pci::kPrimaryBus, bus);
    hw.WriteConfig8(rootBridge, bus, device, function, pci::kSecondaryBus, secondary);
    hw.WriteConfig8(rootBridge, bus, device, function, pci::kSubordinateBus, subordinate);
  }
  // Raw writes anywhere in the first 256 bytes, where the header and the
  // capability list lie.
  for (uint8_t i = 0; i < pokes; ++i) {
    const uint8_t offset = input.Byte();
    hw.WriteConfig8(rootBridge, bus, device, function, offset, input.Byte());
  }
}

// A small platform around the fuzzed functions: the chipset, and setup
// amounts for every PCH and SA port so that root-port answers are not all 0.
void LayFirmware(FuzzInput& input) {
  const uint8_t flags = input.Byte();
  const uint8_t busCount = input.Byte();
  const uint16_t memSizeMb = input.Word();
  const uint8_t ioSizeKb = input.Byte();
  PlatformSpec platform;
  platform.chipset.present = (flags & kChipsetPresent) != 0;
  platform.pchSetup.present = (flags & kPchSetupPresent) != 0;
  platform.saSetup.present = (flags & kSaSetupPresent) != 0;
  FillSetupAmounts(platform, busCount, memSizeMb, ioSizeKb);
  platform.saSetup.pmem64BitEnable = (flags & kPmem64Bit) ? 1 : 0;
  ApplyPlatformFirmware(platform);
}

// PciRoot(uid)/Pci(device,function)/End, as the bus enumerator names a port
// (only the start of the text decides the root bridge).
std::vector<uint8_t> PortPath(uint8_t uid, uint8_t device, uint8_t function) {
  return {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41,     0x03,   0x0A, uid,  0x00, 0x00,
          0x00, 0x01, 0x01, 0x06, 0x00, function, device, 0x7F, 0xFF, 0x04, 0x00};
}

std::vector<uint8_t> RequestPadding(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol,
                                    std::vector<uint8_t>& path, UINT64 address,
                                    uint64_t readBound) {
  EFI_HPC_STATE state = 0;
  VOID* padding = nullptr;
  EFI_HPC_PADDING_ATTRIBUTES attributes = EfiPaddingPciRootBridge;
  const uint64_t readsBefore = Hardware().ReadCount();
  const uint64_t repeatsBefore = Hardware().RepeatedReads();
  Hardware().ForgetReadsSeen();
  EFI_STATUS status = protocol->GetResourcePadding(
      protocol, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()), address, &state, &padding,
      &attributes);
  Require(Hardware().ReadCount() - readsBefore <= readBound,
          "a padding request read more than the bound for one request");
  Require(Hardware().RepeatedReads() == repeatsBefore, "a padding request read a register twice");
  Require(status == EFI_SUCCESS && padding != nullptr, "padding request failed");
  Require(state == (EFI_HPC_STATE_INITIALIZED | EFI_HPC_STATE_ENABLED) &&
              attributes == EfiPaddingPciBus,
          "answer state or attributes differ");
  const uint8_t* list = static_cast<const uint8_t*>(padding);
  ReserveReport reserve;
  std::string problem;
  Require(DecodeReserve(list, &reserve, &problem), "answer is not a descriptor list");
  std::vector<uint8_t> bytes(list, list + Firmware().Pool().Live().at(padding).size);
  FreeBuffer(padding);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInputScope scope;
  ResetSimulation();
  Hardware().SetAccessLogging(false);
  Hardware().SetRepeatCounting(true);
  FuzzInput input(data, size);
  LayFirmware(input);
  const uint8_t functions = input.Byte() % (kMaxFunctions + 1);
  for (uint8_t i = 0; i < functions; ++i) LayFunction(input);

  const uint64_t bootReadsBefore = Hardware().ReadCount();
  uint64_t imageHandle = 0;
  Require(DriverEntry(&imageHandle, Firmware().SystemTable()) == EFI_SUCCESS, "entry failed");
  EFI_PCI_HOT_PLUG_INIT_PROTOCOL* protocol = InstalledHotPlugInit();
  Require(protocol != nullptr, "protocol not installed");

  const uint64_t readBound = RequestReadBound();
  const uint8_t requests = input.Byte() % (kMaxRequests + 1);
  for (uint8_t i = 0; i < requests; ++i) {
    const uint8_t uid = input.Byte();
    const uint8_t bus = input.Byte();
    const uint8_t devfn = input.Byte();
    const uint8_t keyRootBridge = input.Byte() & 1;
    const uint8_t reg = input.Byte();
    std::vector<uint8_t> path = PortPath(uid, devfn >> 3, devfn & 7);
    const UINT64 address = MakeHpcAddressKey(keyRootBridge, bus, devfn >> 3, devfn & 7) | reg;
    std::vector<uint8_t> first = RequestPadding(protocol, path, address, readBound);
    // The last answer is asked for again: it must come back unchanged.
    if (i + 1 == requests) {
      Require(RequestPadding(protocol, path, address, readBound) == first, "second answer differs");
    }
  }
  const uint64_t made = requests == 0 ? 0 : requests + 1u;
  Require(Hardware().ReadCount() - bootReadsBefore <= BootReadBound(made, readBound),
          "the entry point and the requests read more than the bound of a boot");
  RequireOnlyDriverBuffers("padding requests");
  return 0;
}
