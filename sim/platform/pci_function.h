// Lays one function's configuration registers into the simulated hardware,
// field by field from the register names: the header and, for a PCI Express
// function, a capability list whose only entry is the PCI Express capability.
// The platform's PCI tree and the tests' small hierarchies are both laid
// through it.
#pragma once

#include <cstdint>

#include "include/pci_registers.h"
#include "include/platform_layouts.h"

// Every function's PCI Express capability lies where the platform's PCH root
// ports carry theirs.
inline constexpr uint16_t kLaidPciExpressCapabilityOffset = kPchRootPortPciExpressCapabilityOffset;

struct PciFunctionRegisters {
  uint16_t vendorId = 0x8086;
  uint16_t deviceId = 0x0001;
  uint8_t baseClass = 0;
  uint8_t subClass = 0;
  uint8_t programmingInterface = 0;
  uint8_t headerLayout = pci::kHeaderLayoutEndpoint;
  bool multiFunction = false;  // Header Type bit 7
  // Without the capability the Status register's capability-list bit stays
  // clear and the list is empty.
  bool pciExpress = false;
  uint8_t portType = pci::kPortTypeEndpoint;  // Device/Port Type
  bool slotImplemented = false;
  uint8_t portNumber = 0;  // Link Capabilities bits 24-31
  uint32_t slotCapabilities = 0;
};

// A PCI-to-PCI bridge's class code and header layout, everything else as
// given.
PciFunctionRegisters PciToPciBridge(PciFunctionRegisters registers = {});

// Removes whatever the function held and lays registers afresh; every byte
// no field names reads 0.
void LayPciFunction(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                    const PciFunctionRegisters& registers);

// Writes a bridge's Primary, Secondary and Subordinate Bus Number registers.
void SetBridgeBusNumbers(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                         uint8_t primary, uint8_t secondary, uint8_t subordinate);
