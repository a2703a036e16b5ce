// A platform described by name: the chipset, the setup variables, the HOBs,
// the policy protocols and the PCI tree on both root bridges. Builders lay it
// out byte by byte into the simulated firmware and hardware; the platform
// file loader fills it from JSON.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "include/uefi_base.h"

// Bytes laid over a variable or block after its named fields, for cases the
// names do not reach.
struct RawBytesSpec {
  uint32_t offset = 0;
  std::vector<uint8_t> bytes;
};

// The 8-byte padding record of both override sources.
struct PaddingRecordSpec {
  uint8_t busCount = 0;
  uint8_t memAlignBits = 0;
  uint16_t memSizeMb = 0;
  uint16_t pmemSizeMb = 0;
  uint8_t pmemAlignBits = 0;
};

struct ChipsetSpec {
  uint16_t deviceId = 0x7A80;  // of the chipset function (kChipsetDevice)
  bool present = true;         // false: no chipset function (it reads all ones)
  // kRootPortFunctionRegister of each PCH root-port controller, from the
  // first port id on: four 4-bit fields, the PCI function of each of its ports.
  std::array<uint32_t, kPchRootPortControllers> rootPortFunctionRegister = {0x3210, 0x3210, 0x3210,
                                                                            0x3210, 0x3210, 0x3210};
};

// Each setup variable by its named fields (include/platform_layouts.h), in
// a store of size bytes.
struct PchSetupSpec {
  bool present = false;
  uint32_t size = kPchSetupBytes;                                        // stored length in bytes
  std::array<uint8_t, kPchSetupRootPortHotPlugCount> rootPortHotPlug{};  // by root-port index
  std::array<uint8_t, kPchSetupPortCount> portBusCount{};                // by Port Number - 1
  std::array<uint16_t, kPchSetupPortCount> portMemSizeMb{};
  std::array<uint8_t, kPchSetupPortCount> portIoSizeKb{};
  std::vector<RawBytesSpec> raw;
};

struct SaSetupSpec {
  bool present = false;
  uint32_t size = kSaSetupBytes;
  std::array<uint8_t, kSaSetupPortCount> portBusCount{};  // by function
  std::array<uint16_t, kSaSetupPortCount> portMemSizeMb{};
  std::array<uint8_t, kSaSetupPortCount> portIoSizeKb{};
  uint8_t pmem64BitEnable = 0;
  std::vector<RawBytesSpec> raw;
};

struct SetupSpec {
  bool present = false;
  uint32_t size = kSetupBytes;
  uint8_t controllerOverrideEnable = 0;
  uint8_t integratedOverrideEnable = 0;
  std::array<uint8_t, kHandOffEntryCount> controllerEnable{};
  std::array<uint8_t, kIntegratedRootPortCount> integratedPortEnable{};
  uint8_t paddingOverrideMaster = 0;
  std::vector<RawBytesSpec> raw;
};

struct IntegratedPortConfigHobSpec {
  bool present = false;
  bool valid = false;                                        // kIntegratedConfigValidBit
  std::array<uint8_t, kIntegratedRootPortCount> function{};  // FunctionWord, 3 bits each
  std::array<uint8_t, kIntegratedRootPortCount> enable{};
};

struct IntegratedPortHotPlugHobSpec {
  bool present = false;
  std::array<uint8_t, kIntegratedRootPortCount> hotPlug{};  // each entry's first byte
};

struct HandOffControllerSpec {
  uint8_t present = 0;
  uint8_t portKind = 0;        // RootPortKind: PchPort or SaPort
  uint8_t rootPortNumber = 0;  // counted from 1
};

struct ControllerHandOffHobSpec {
  bool present = false;
  std::array<HandOffControllerSpec, kHandOffEntryCount> controllers{};
};

// A GUID-extension HOB given as raw data, placed before the named HOBs.
struct GuidHobSpec {
  EFI_GUID name{};
  std::vector<uint8_t> data;  // after the 24-byte GUID-HOB header
};

struct SaPortPolicySpec {
  bool protocolPresent = false;
  bool blockPresent = true;
  std::array<uint8_t, kSaHotPlugSwitchCount> hotPlug{};  // SaPortHotPlugBlock's switches
};

struct ControllerPaddingSpec {
  bool present = false;
  std::array<PaddingRecordSpec, kControllerPaddingRecordCount> records{};
};

struct IntegratedPaddingSpec {
  bool protocolPresent = false;
  bool blockPresent = true;
  std::array<PaddingRecordSpec, kIntegratedPaddingRecordCount> records{};
};

enum class PciKind {
  RootPort,            // PCI Express port type 4
  SwitchUpstream,      // port type 5
  SwitchDownstream,    // port type 6
  Endpoint,            // port type 0, not a bridge
  ConventionalBridge,  // PCI-to-PCI bridge without a PCI Express capability
};

// One Base Address Register of a function: what writing all ones and
// reading back reveals. size is a power of two; a 64-bit BAR takes the
// register after it as well.
enum class BarKind {
  Memory32,
  Memory64,
  Io,
};

struct BarSpec {
  uint8_t index = 0;  // 0-5 for endpoints, 0-1 for bridges
  BarKind kind = BarKind::Memory32;
  bool prefetchable = false;  // memory BARs only
  uint64_t size = 0;          // bytes
  // An operating system leaves an optional BAR unassigned when there is no
  // room and the device still works (a graphics card's legacy I/O).
  bool optional = false;
};

// One function. Bridges list the functions on the bus below them; bus
// numbers are not given: the bus enumerator model assigns them depth first.
struct PciNodeSpec {
  PciKind kind = PciKind::Endpoint;
  uint8_t device = 0;
  uint8_t function = 0;
  bool hotPlugCapable = false;  // Slot Capabilities' Hot-Plug Capable bit
  uint8_t portNumber = 0;       // Link Capabilities' Port Number
  uint16_t vendorId = 0x8086;
  uint16_t deviceId = 0x0001;
  std::string name;  // label for reports; may be empty
  std::vector<BarSpec> bars;
  // Bridges: whether the prefetchable window decodes 64-bit addresses.
  bool prefetchable64 = true;
  // The function's configuration space as a real machine holds it (256 or
  // 4096 bytes, from lspci): laid as it is instead of the registers the
  // fields above would build, which then only label the function. Its bus
  // numbers are the firmware's: the simulated machine reads 0 there, as
  // hardware does after reset, until the bus enumerator sets its own, and
  // the firmware's stay here for the report's comparison.
  std::vector<uint8_t> config;
  bool synthesised = false;  // config was built from lspci's decoded text, not its hex
  std::vector<PciNodeSpec> children;
};

// What a real machine's firmware reserved behind a bridge, read from the
// bus numbers and windows of its dumped configuration space.
struct FirmwareReserve {
  uint64_t busNumbers = 0;  // secondary to subordinate; 0 when not numbered
  uint64_t memBytes = 0;    // 0 when the window is closed
  uint64_t pmemBytes = 0;
  uint64_t ioBytes = 0;
  bool pmemAbove4G = false;  // the prefetchable window is open and ends above 4 GiB
};

// One function of the PCI tree, as platforms built in code name them.
inline PciNodeSpec MakePciNode(PciKind kind, uint8_t device, uint8_t function,
                               std::string name = {}, bool hotPlug = false,
                               std::vector<PciNodeSpec> children = {}) {
  PciNodeSpec node;
  node.kind = kind;
  node.device = device;
  node.function = function;
  node.hotPlugCapable = hotPlug;
  node.name = std::move(name);
  node.children = std::move(children);
  return node;
}

// An address range [base, limit] a root bridge decodes for the functions
// below it; a limit not above the base leaves it empty.
struct ApertureSpec {
  uint64_t base = 0;
  uint64_t limit = 0;
  bool IsEmpty() const { return limit <= base; }
};

// The three apertures of one root bridge. Non-prefetchable and 32-bit
// prefetchable windows come from mem32, 64-bit prefetchable ones from mem64.
struct RootBridgeApertures {
  ApertureSpec mem32;
  ApertureSpec mem64;
  ApertureSpec io;
};

// Typical apertures: 32-bit memory below the configuration window at
// 0xC0000000, 64-bit memory from 256 GiB, I/O above the legacy ports.
inline constexpr std::array<RootBridgeApertures, 2> kDefaultApertures = {{
    {{0x20000000, 0x9FFFFFFF}, {0x4000000000, 0x7FFFFFFFFF}, {0x2000, 0x9FFF}},
    {{0xA0000000, 0xBFFFFFFF}, {0x8000000000, 0xBFFFFFFFFF}, {0xA000, 0xFFFF}},
}};

struct PlatformSpec {
  std::string name;
  std::string description;  // free text; an imported board lists what was derived
  ChipsetSpec chipset;
  PchSetupSpec pchSetup;
  SaSetupSpec saSetup;
  SetupSpec setup;
  bool hobListPresent = true;
  std::vector<GuidHobSpec> extraHobs;
  IntegratedPortConfigHobSpec integratedPortConfigHob;
  IntegratedPortHotPlugHobSpec integratedPortHotPlugHob;
  ControllerHandOffHobSpec controllerHandOffHob;
  SaPortPolicySpec saPortPolicy;
  ControllerPaddingSpec controllerPadding;
  IntegratedPaddingSpec integratedPadding;
  // Functions on bus 0 of root bridge 0 and 1 (the chipset function at
  // 0/31/0 of root bridge 0 comes from `chipset`).
  std::array<std::vector<PciNodeSpec>, 2> rootBridges;
  std::array<RootBridgeApertures, 2> apertures = kDefaultApertures;
};
