// A whole simulated boot: lay the platform into the simulated firmware and
// hardware, call the driver's entry point, then run the PCI bus enumerator
// model against the protocol the driver installed, and report what it found.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "include/efi_system_table.h"
#include "include/pci_registers.h"
#include "sim/boot/boot_problem.h"
#include "sim/boot/resources.h"
#include "sim/platform/platform.h"

using DriverEntryPoint = EFI_STATUS(EFIAPI*)(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);

// One entry of the driver's root controller list.
struct RootHpcReport {
  uint64_t index = 0;
  uint8_t device = 0;              // byte 17 of the path
  uint8_t function = 0;            // byte 16 of the path
  std::vector<uint8_t> pathBytes;  // the 22 bytes the entry points to
  bool sameHpbPath = true;         // HpbDevicePath is the same address
};

// The answer to one padding request, decoded from the descriptor list.
struct ReserveReport {
  EFI_STATUS status = 0;
  uint16_t hpcState = 0;
  uint32_t attributes = 0;
  uint64_t busNumbers = 0;  // bus descriptor AddrLen + 1
  uint64_t memBytes = 0;
  uint64_t memAlignMask = 0;  // AddrRangeMax of the memory descriptor
  uint64_t pmemBytes = 0;
  uint64_t pmemAlignMask = 0;
  uint64_t pmemGranularity = 0;  // 32 or 64
  uint64_t ioBytes = 0;
  // Physical reads the driver made answering this request; 0 when the boot
  // cannot observe them (BootReport::configReadsKnown).
  uint64_t configReads = 0;
  // Reads of an address and width this request had read before; counted
  // only under Hardware().SetRepeatCounting(true), which a boot turns on in
  // BootOptions::beforeEntry.
  uint64_t repeatedReads = 0;
};

// A function of the PCI tree with the numbers the enumerator gave it.
struct BootNodeReport {
  PciKind kind = PciKind::Endpoint;
  std::string name;
  uint8_t rootBridge = 0;
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
  bool isBridge = false;
  uint8_t secondaryBus = 0;  // bridges: the bus range given; 0 when none was left
  uint8_t subordinateBus = 0;
  bool hotPlugSlot = false;        // bridges: Hot-Plug Capable in Slot Capabilities
  bool hotPlugController = false;  // padding was asked for it
  bool listedRootHpc = false;      // in the driver's root controller list
  ReserveReport reserve;           // when hotPlugController
  std::vector<BarReport> bars;     // as sizing found them
  std::array<WindowReport, kWindowKinds> windows{};  // bridges, by WindowKind
  bool plugged = false;                              // hot-added after the boot (--plug)
  // What the real machine's firmware reserved here, for a function laid
  // from a dump (PciNodeSpec::config) that is a numbered bridge.
  bool firmwareReserveKnown = false;
  FirmwareReserve firmwareReserve;
  std::vector<BootNodeReport> children;
};

struct BootOptions {
  DriverEntryPoint entry = nullptr;  // null: the linked-in DriverEntry
  // Runs after the platform is laid out and before the entry point; returning
  // false stops the boot with the message as its error.
  std::function<bool(std::string* error)> beforeEntry;
  bool countConfigReads = true;  // false when the reads cannot be observed
};

struct BootReport {
  EFI_STATUS entryStatus = 0;
  bool protocolInstalled = false;
  // The Device ID at 00:1F.0 of root bridge 0 as the driver reads it, from
  // the chipset or from a function of the tree laid there; 0xFFFF when no
  // function answers.
  uint16_t chipsetDeviceId = pci::kAbsentDeviceId;
  std::vector<RootHpcReport> rootHpcs;
  std::array<std::vector<BootNodeReport>, 2> rootBridges;
  bool configReadsKnown = false;
  uint64_t configReads = 0;  // physical reads the driver made during the boot
  // Host time spent inside the driver's GetResourcePadding calls, all of the
  // boot's requests together (steady clock, around each call only): the
  // search's own cost, without laying the platform or numbering the buses.
  uint64_t paddingRequestNanoseconds = 0;
  std::array<RootBridgeApertureUse, 2> apertures{};  // by root bridge, then ApertureKind
  std::vector<PlugReport> plugs;                     // devices hot-added after the boot
  std::vector<BootProblem> problems;                 // e.g. reserves that do not fit in 256 buses
  std::string error;                                 // set when the boot could not run at all
};

BootReport BootPlatform(const PlatformSpec& platform, const BootOptions& options);
