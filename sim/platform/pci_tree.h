// Lays a platform's PCI tree into the simulated configuration space: every
// function's header, its PCI Express capability, Link and Slot Capabilities.
// Bus numbers are not part of the description: the functions on bus 0 are
// laid at once, and those below a bridge appear (LayPciBus) when the bus
// enumerator gives the bridge its secondary bus, as routing through a real
// bridge only starts then.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/platform/platform.h"

// The configuration registers the tree writes and the enumerator reads.
namespace pci {
inline constexpr uint16_t kVendorId = 0x00;
inline constexpr uint16_t kDeviceId = 0x02;
inline constexpr uint16_t kStatus = 0x06;
inline constexpr uint16_t kStatusCapabilitiesList = 1u << 4;
inline constexpr uint16_t kClassCode = 0x09;  // programming interface, sub-class, base class
inline constexpr uint16_t kSubClass = 0x0A;
inline constexpr uint16_t kBaseClass = 0x0B;
inline constexpr uint16_t kHeaderType = 0x0E;
inline constexpr uint8_t kHeaderTypeMask = 0x7F;
inline constexpr uint8_t kHeaderTypeMultiFunction = 0x80;
inline constexpr uint8_t kHeaderTypeEndpoint = 0x00;
inline constexpr uint8_t kHeaderTypeBridge = 0x01;
inline constexpr uint16_t kPrimaryBus = 0x18;
inline constexpr uint16_t kSecondaryBus = 0x19;
inline constexpr uint16_t kSubordinateBus = 0x1A;
inline constexpr uint16_t kCapabilitiesPointer = 0x34;
inline constexpr uint8_t kCapabilitiesPointerMask = 0xFC;
inline constexpr uint16_t kFirstCapabilityOffset = 0x40;  // below lies the standard header
inline constexpr int kCapabilityWalkLimit = 48;           // entries that fit in 0x40 to 0xFF

inline constexpr uint8_t kBridgeBaseClass = 0x06;
inline constexpr uint8_t kPciToPciSubClass = 0x04;
// Endpoints are laid as NVM Express controllers: mass storage, NVM, NVMe.
inline constexpr uint8_t kEndpointBaseClass = 0x01;
inline constexpr uint8_t kEndpointSubClass = 0x08;
inline constexpr uint8_t kEndpointProgrammingInterface = 0x02;

inline constexpr uint8_t kCapabilityIdPciExpress = 0x10;
inline constexpr uint16_t kCapabilityNext = 0x01;
// Offsets within the PCI Express capability.
inline constexpr uint16_t kPciExpressCapabilities = 0x02;
inline constexpr uint16_t kPortTypeShift = 4;  // bits 4-7
inline constexpr uint16_t kPortTypeMask = 0xF;
inline constexpr uint16_t kCapabilityVersion2 = 0x2;
inline constexpr uint16_t kSlotImplemented = 1u << 8;
inline constexpr uint16_t kLinkCapabilities = 0x0C;
inline constexpr uint32_t kLinkPortNumberShift = 24;  // bits 31:24
inline constexpr uint16_t kSlotCapabilities = 0x14;
inline constexpr uint32_t kSlotHotPlugCapable = 1u << 6;

inline constexpr uint8_t kPortTypeEndpoint = 0;
inline constexpr uint8_t kPortTypeRootPort = 4;
inline constexpr uint8_t kPortTypeUpstream = 5;
inline constexpr uint8_t kPortTypeDownstream = 6;

inline constexpr int kDevicesPerBus = 32;
inline constexpr int kFunctionsPerDevice = 8;
inline constexpr int kBusCount = 256;
}  // namespace pci

// Whether a node of this kind is laid as a PCI-to-PCI bridge.
bool IsBridgeKind(PciKind kind);

// Lays the functions of nodes (not their children) on one bus. A device with
// more than one function in the list gets the multi-function bit.
void LayPciBus(uint8_t rootBridge, uint8_t bus, const std::vector<PciNodeSpec>& nodes);

// Lays bus 0 of both root bridges from the platform's description.
void LayPciTree(const PlatformSpec& platform);
