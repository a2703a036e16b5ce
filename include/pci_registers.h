// PCI and PCI Express configuration registers, each named once with its width.
// Offsets of the type 0/1 header are from the function's first byte; offsets
// of a capability are from that capability's first byte.
#pragma once

#include "include/uefi_base.h"

namespace pci {

// Type 0 and type 1 header.
inline constexpr UINT16 kVendorId = 0x00;    // 16 bits
inline constexpr UINT16 kDeviceId = 0x02;    // 16 bits
inline constexpr UINT16 kCommand = 0x04;     // 16 bits
inline constexpr UINT16 kStatus = 0x06;      // 16 bits
inline constexpr UINT16 kRevisionId = 0x08;  // 8 bits
inline constexpr UINT16 kClassCode = 0x09;  // 24 bits: programming interface, sub-class, base class
inline constexpr UINT16 kProgrammingInterface = 0x09;        // 8 bits
inline constexpr UINT16 kSubClass = 0x0A;                    // 8 bits
inline constexpr UINT16 kBaseClass = 0x0B;                   // 8 bits
inline constexpr UINT16 kHeaderType = 0x0E;                  // 8 bits
inline constexpr UINT16 kCapabilitiesPointer = 0x34;         // 8 bits, types 0 and 1
inline constexpr UINT16 kCardBusCapabilitiesPointer = 0x14;  // 8 bits, type 2

// Base Address Registers: six in a type 0 header, two in a type 1 header,
// 32 bits each; a 64-bit memory BAR takes two, the upper half second.
inline constexpr UINT16 kBaseAddress0 = 0x10;  // 32 bits
inline constexpr UINT16 kBaseAddressBytes = 4;
inline constexpr UINT32 kEndpointBarCount = 6;
inline constexpr UINT32 kBridgeBarCount = 2;

// Type 1 (PCI-to-PCI bridge) header.
inline constexpr UINT16 kPrimaryBus = 0x18;                // 8 bits
inline constexpr UINT16 kSecondaryBus = 0x19;              // 8 bits
inline constexpr UINT16 kSubordinateBus = 0x1A;            // 8 bits
inline constexpr UINT16 kIoBase = 0x1C;                    // 8 bits
inline constexpr UINT16 kIoLimit = 0x1D;                   // 8 bits
inline constexpr UINT16 kMemoryBase = 0x20;                // 16 bits
inline constexpr UINT16 kMemoryLimit = 0x22;               // 16 bits
inline constexpr UINT16 kPrefetchableMemoryBase = 0x24;    // 16 bits
inline constexpr UINT16 kPrefetchableMemoryLimit = 0x26;   // 16 bits
inline constexpr UINT16 kPrefetchableBaseUpper32 = 0x28;   // 32 bits
inline constexpr UINT16 kPrefetchableLimitUpper32 = 0x2C;  // 32 bits
inline constexpr UINT16 kIoBaseUpper16 = 0x30;             // 16 bits
inline constexpr UINT16 kIoLimitUpper16 = 0x32;            // 16 bits

// Bridge windows. I/O base and limit hold address bits 15:12 in their high
// nibble (4 KiB granularity) and the addressing in the low one; memory and
// prefetchable base and limit hold address bits 31:20 in bits 15:4 (1 MiB
// granularity), the prefetchable ones their addressing in bits 3:0. A limit
// register names the last granule of the window, and a base above the limit
// closes it.
inline constexpr UINT8 kIoWindowAddressMask = 0xF0;
inline constexpr UINT8 kIoWindowAddressingMask = 0x0F;
inline constexpr UINT8 kIoWindowAddressing32 = 0x01;
inline constexpr UINT32 kIoWindowShift = 8;  // register bits 7:4 are address bits 15:12
inline constexpr UINT64 kIoWindowGranule = 0x1000;
inline constexpr UINT16 kMemoryWindowAddressMask = 0xFFF0;
inline constexpr UINT16 kMemoryWindowAddressingMask = 0x000F;
inline constexpr UINT16 kMemoryWindowAddressing64 = 0x0001;
inline constexpr UINT32 kMemoryWindowShift = 16;  // register bits 15:4 are address bits 31:20
inline constexpr UINT64 kMemoryWindowGranule = 0x100000;

// Values and fields of the header registers.
inline constexpr UINT16 kAbsentVendorId = 0xFFFF;  // an absent function reads all ones
inline constexpr UINT16 kAbsentDeviceId = 0xFFFF;
inline constexpr UINT8 kStatusCapabilitiesList = 1u
                                                 << 4;  // bit 4 of the Status register's low byte
inline constexpr UINT8 kHeaderLayoutMask = 0x7F;        // Header Type bits 0-6
inline constexpr UINT8 kHeaderMultiFunction = 0x80;     // Header Type bit 7
inline constexpr UINT8 kHeaderLayoutEndpoint = 0x00;
inline constexpr UINT8 kHeaderLayoutBridge = 0x01;
inline constexpr UINT8 kHeaderLayoutCardBus = 0x02;
// Class codes: base class, sub-class and programming interface.
inline constexpr UINT16 kPciToPciClass = 0x0604;  // base class and sub-class together
inline constexpr UINT16 kCardBusClass = 0x0607;
inline constexpr UINT8 kBridgeBaseClass = 0x06;
inline constexpr UINT8 kPciToPciSubClass = 0x04;
inline constexpr UINT8 kMassStorageBaseClass = 0x01;
inline constexpr UINT8 kNvmSubClass = 0x08;
inline constexpr UINT8 kNvmExpressInterface = 0x02;
inline constexpr UINT8 kSystemPeripheralBaseClass = 0x08;
inline constexpr UINT8 kOtherSystemPeripheralSubClass = 0x80;

// Command register: decoding of I/O and memory space, and bus mastering.
inline constexpr UINT16 kCommandIoSpace = 1u << 0;
inline constexpr UINT16 kCommandMemorySpace = 1u << 1;
inline constexpr UINT16 kCommandBusMaster = 1u << 2;

// Base Address Register fields. Bit 0 tells I/O from memory; a memory BAR
// gives its type in bits 1-2 and prefetchability in bit 3. The address
// bits below the BAR's size are hardwired to zero, which is how writing all
// ones and reading back sizes it.
inline constexpr UINT32 kBarIoSpace = 1u << 0;
inline constexpr UINT32 kBarMemoryTypeMask = 0x6;  // bits 1-2
inline constexpr UINT32 kBarMemoryType64 = 0x4;
inline constexpr UINT32 kBarPrefetchable = 1u << 3;
inline constexpr UINT32 kBarMemoryAddressMask = 0xFFFFFFF0;
inline constexpr UINT32 kBarIoAddressMask = 0xFFFFFFFC;

// The capability list: each entry starts with an 8-bit ID and an 8-bit next
// pointer. Software ignores the two low bits of every pointer.
inline constexpr UINT16 kCapabilityId = 0x00;    // 8 bits
inline constexpr UINT16 kCapabilityNext = 0x01;  // 8 bits
inline constexpr UINT8 kCapabilityPointerMask = 0xFC;
inline constexpr UINT16 kStandardHeaderBytes = 0x40;  // the type 0 and type 1 header
inline constexpr UINT8 kFirstCapabilityOffset = kStandardHeaderBytes;  // past the header
inline constexpr UINT8 kAbsentCapabilityId = 0xFF;
inline constexpr UINT8 kCapabilityIdPciExpress = 0x10;
// The capability area 0x40-0xFF holds at most 48 dword-aligned entries, so a
// list that has not ended after that many loops.
inline constexpr UINT32 kCapabilityListMaxEntries = 48;

// The PCI Express capability.
inline constexpr UINT16 kPciExpressCapabilities = 0x02;  // 16 bits
inline constexpr UINT16 kLinkCapabilities = 0x0C;        // 32 bits
inline constexpr UINT16 kSlotCapabilities = 0x14;        // 32 bits

// PCI Express Capabilities register fields.
inline constexpr UINT16 kCapabilityVersionMask = 0x000F;  // bits 0-3
inline constexpr UINT16 kCapabilityVersion2 = 0x2;
inline constexpr UINT32 kPortTypeShift = 4;  // bits 4-7: Device/Port Type
inline constexpr UINT8 kPortTypeMask = 0x0F;
inline constexpr UINT16 kSlotImplemented = 1u << 8;
inline constexpr UINT8 kPortTypeEndpoint = 0;
inline constexpr UINT8 kPortTypeRootPort = 4;
inline constexpr UINT8 kPortTypeUpstream = 5;
inline constexpr UINT8 kPortTypeDownstream = 6;
inline constexpr UINT16 kPciExpressCapabilityBytes = 0x3C;  // through Slot Status 2, version 2

// Link Capabilities: Port Number in bits 24-31.
inline constexpr UINT32 kLinkPortNumberShift = 24;

// Slot Capabilities: Hot-Plug Surprise in bit 5, Hot-Plug Capable in bit 6.
inline constexpr UINT32 kSlotHotPlugSurprise = 1u << 5;
inline constexpr UINT32 kSlotHotPlugCapable = 1u << 6;

// The shape of one root bridge's configuration space.
inline constexpr UINT32 kDevicesPerBus = 32;
inline constexpr UINT32 kFunctionsPerDevice = 8;
inline constexpr UINT8 kMaxDevice = kDevicesPerBus - 1;
inline constexpr UINT8 kMaxFunction = kFunctionsPerDevice - 1;
inline constexpr UINT32 kBusesPerRootBridge = 256;

}  // namespace pci
