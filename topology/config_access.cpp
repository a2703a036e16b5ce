#include "topology/config_access.h"

#include "firmware/physical_read.h"

namespace {

// The root bridge rides in bit 32 of a configuration address; the low 32 bits
// are the offset within that root bridge's window.
constexpr UINT32 kConfigRootBridgeShift = 32;
constexpr UINT64 kWindowOffsetMask = 0xFFFFFFFFULL;
constexpr UINT64 kRegisterOffsetMask = kConfigFunctionBytes - 1;

// Capability list registers of the header.
constexpr UINT16 kStatusLowOffset = 0x06;
constexpr UINT8 kStatusCapabilitiesList = 0x10;
constexpr UINT16 kHeaderTypeOffset = 0x0E;
constexpr UINT8 kHeaderLayoutMask = 0x7F;
constexpr UINT8 kCardBusHeaderLayout = 0x02;
constexpr UINT16 kCardBusCapabilitiesPointerOffset = 0x14;
constexpr UINT16 kCapabilitiesPointerOffset = 0x34;
constexpr UINT8 kCapabilitiesPointerMask = 0xFC;

constexpr UINT8 kPciExpressCapabilityId = 0x10;
constexpr UINT8 kAbsentCapabilityId = 0xFF;
// Capabilities live past the 64-byte standard header.
constexpr UINT8 kFirstCapabilityOffset = 0x40;
// The capability area 0x40-0xFF holds at most 48 dword-aligned entries, so a
// list that has not ended after that many entries loops.
constexpr UINT32 kCapabilityWalkLimit = 48;

UINT64 PhysicalAddress(ConfigAddress address) {
  UINT64 window = ((address >> kConfigRootBridgeShift) & 1) != 0
                      ? kConfigWindowBase + kRootBridgeWindowStride
                      : kConfigWindowBase;
  return window + (address & kWindowOffsetMask);
}

// Stores the low width bytes of value little-endian at to, byte by byte, as
// the buffer need not be aligned.
void StoreLittleEndian(UINT8* to, UINT32 value, UINT32 width) {
  for (UINT32 i = 0; i < width; ++i) to[i] = static_cast<UINT8>(value >> (8 * i));
}

}  // namespace

ConfigAddress FunctionConfigAddress(RootBridge rootBridge, UINT8 bus, UINT8 device,
                                    UINT8 function) {
  return (static_cast<ConfigAddress>(rootBridge & 1) << kConfigRootBridgeShift) |
         (static_cast<ConfigAddress>(bus) << kConfigBusShift) |
         (static_cast<ConfigAddress>(device & kConfigDeviceMask) << kConfigDeviceShift) |
         (static_cast<ConfigAddress>(function & kConfigFunctionMask) << kConfigFunctionShift);
}

ConfigAddress KeyConfigAddress(HpcAddressKey key) {
  return FunctionConfigAddress(KeyRootBridge(key), KeyBus(key), KeyDevice(key), KeyFunction(key));
}

UINT8 ReadConfig8(ConfigAddress function, UINT16 offset) {
  return ReadPhysical8(PhysicalAddress(function + offset));
}

UINT16 ReadConfig16(ConfigAddress function, UINT16 offset) {
  return ReadPhysical16(PhysicalAddress(function + offset));
}

UINT64 ReadConfigBuffer(ConfigAddress start, UINT64 count, VOID* buffer) {
  if (buffer == nullptr) return 0;
  // A run past the function's last byte would read the next function's
  // registers, or past the window for the last function of bus 255.
  if (count > kConfigFunctionBytes - (start & kRegisterOffsetMask)) return 0;

  UINT8* to = static_cast<UINT8*>(buffer);
  ConfigAddress address = start;
  UINT64 remaining = count;
  if ((address & 1) != 0 && remaining >= 1) {
    *to = ReadPhysical8(PhysicalAddress(address));
    to += 1, address += 1, remaining -= 1;
  }
  if ((address & 2) != 0 && remaining >= 2) {
    StoreLittleEndian(to, ReadPhysical16(PhysicalAddress(address)), 2);
    to += 2, address += 2, remaining -= 2;
  }
  while (remaining >= 4) {
    StoreLittleEndian(to, ReadPhysical32(PhysicalAddress(address)), 4);
    to += 4, address += 4, remaining -= 4;
  }
  if (remaining >= 2) {
    StoreLittleEndian(to, ReadPhysical16(PhysicalAddress(address)), 2);
    to += 2, address += 2, remaining -= 2;
  }
  if (remaining == 1) *to = ReadPhysical8(PhysicalAddress(address));
  return count;
}

UINT8 FindPciExpressCapability(UINT8 rootBridge, UINT8 bus, UINT8 device, UINT8 function) {
  ConfigAddress config = FunctionConfigAddress(rootBridge, bus, device, function);
  if ((ReadConfig8(config, kStatusLowOffset) & kStatusCapabilitiesList) == 0) return 0;

  bool cardBus =
      (ReadConfig8(config, kHeaderTypeOffset) & kHeaderLayoutMask) == kCardBusHeaderLayout;
  UINT8 offset = static_cast<UINT8>(ReadConfig8(config, cardBus ? kCardBusCapabilitiesPointerOffset
                                                                : kCapabilitiesPointerOffset) &
                                    kCapabilitiesPointerMask);

  for (UINT32 entry = 0; entry < kCapabilityWalkLimit && offset != 0; ++entry) {
    UINT16 header = ReadConfig16(config, offset);
    UINT8 id = static_cast<UINT8>(header);
    UINT8 next = static_cast<UINT8>(header >> 8);
    if (id == kPciExpressCapabilityId) return offset >= kFirstCapabilityOffset ? offset : 0;
    if (id == kAbsentCapabilityId) return 0;
    // Next pointers are followed as read: their two low bits are not cleared.
    offset = next;
  }
  return 0;
}
