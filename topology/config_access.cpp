#include "topology/config_access.h"

#include "firmware/physical_read.h"
#include "include/pci_registers.h"

namespace {

constexpr UINT64 kWindowOffsetMask = 0xFFFFFFFFULL;
constexpr UINT64 kRegisterOffsetMask = kConfigFunctionBytes - 1;

UINT64 PhysicalAddress(ConfigAddress address) {
  return RootBridgeWindowBase(static_cast<UINT8>(address >> kConfigRootBridgeShift)) +
         (address & kWindowOffsetMask);
}

// Stores the low width bytes of value little-endian at to, byte by byte, as
// the buffer need not be aligned.
void StoreLittleEndian(UINT8* to, UINT32 value, UINT32 width) {
  for (UINT32 i = 0; i < width; ++i) to[i] = static_cast<UINT8>(value >> (8 * i));
}

}  // namespace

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
  // The low byte of the Status register holds the Capabilities List bit.
  if ((ReadConfig8(config, pci::kStatus) & pci::kStatusCapabilitiesList) == 0) return 0;

  bool cardBus =
      (ReadConfig8(config, pci::kHeaderType) & pci::kHeaderLayoutMask) == pci::kHeaderLayoutCardBus;
  UINT8 offset = static_cast<UINT8>(
      ReadConfig8(config, cardBus ? pci::kCardBusCapabilitiesPointer : pci::kCapabilitiesPointer) &
      pci::kCapabilityPointerMask);

  // A bit per dword of the first 256 bytes: an entry met again means the
  // list loops, and going round would only read the same entries again.
  UINT64 visited = 0;
  for (UINT32 entry = 0; entry < pci::kCapabilityListMaxEntries && offset != 0; ++entry) {
    UINT64 before = visited;
    visited |= UINT64{1} << (offset / 4);
    if (visited == before) return 0;
    // ID and next pointer in one load, which the cleared pointer bits keep
    // naturally aligned.
    UINT16 header = ReadConfig16(config, offset);
    UINT8 id = static_cast<UINT8>(header);
    UINT8 next = static_cast<UINT8>(header >> (8 * pci::kCapabilityNext));
    if (id == pci::kCapabilityIdPciExpress) {
      // A list that ran through the capability's own Slot Capabilities holds
      // another entry inside it: not a capability whose slot can be read.
      // (Past the first 256 bytes the shift brings in no bit.)
      bool overlapped = (((visited >> (offset / 4)) >> (pci::kSlotCapabilities / 4)) & 1) != 0;
      return offset >= pci::kFirstCapabilityOffset && !overlapped ? offset : 0;
    }
    if (id == pci::kAbsentCapabilityId) return 0;
    // The two low bits of a next pointer are reserved: software ignores them,
    // as it does those of the list pointer.
    offset = static_cast<UINT8>(next & pci::kCapabilityPointerMask);
  }
  return 0;
}
