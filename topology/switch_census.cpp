#include "topology/switch_census.h"

#include "topology/bridge_probe.h"
#include "topology/config_access.h"
#include "topology/topology_state.h"

namespace {

static_assert(kReachableCensusEntries <= kSwitchCensusEntries, "reachable entries exist");

// A bridge without a PCI Express capability has no slot register: the bytes
// its header holds at 0x14 belong to a Base Address Register, so such a
// bridge counts as not hot-plug capable.
bool IsHotPlugCapable(RootBridge rootBridge, UINT8 bus, UINT8 device, UINT8 function,
                      ConfigAddress address) {
  UINT8 capability = FindPciExpressCapability(rootBridge, bus, device, function);
  if (capability == 0) return false;
  // The low half of Slot Capabilities holds Hot-Plug Capable.
  UINT8 slotCapabilities[2] = {};
  ReadConfigBuffer(address + capability + pci::kSlotCapabilities, sizeof(slotCapabilities),
                   slotCapabilities);
  return (slotCapabilities[0] & pci::kSlotHotPlugCapable) != 0;
}

// Counts the bridges of the bus into a free entry. The entry is claimed only
// when a bridge is met, so a bus without bridges leaves it free.
void CountBridges(SwitchCensusEntry& entry, RootBridge rootBridge, UINT8 bus) {
  ForEachBridgeOnBus(rootBridge, bus, [&](UINT8 device, UINT8 function, ConfigAddress address) {
    entry.RootBridge = rootBridge;
    entry.Bus = bus;
    if (IsHotPlugCapable(rootBridge, bus, device, function, address)) {
      ++entry.HotPlugPorts;
      entry.RemainderDevice = device;
    } else {
      ++entry.OtherPorts;
    }
    return false;
  });
}

}  // namespace

EFI_STATUS GetSwitchCensusEntry(RootBridge rootBridge, UINT8 bus, UINT8& index) {
  // Bus 0 marks a free entry and cannot be recorded.
  if (bus == 0) return EFI_SUCCESS;
  for (UINTN i = 0; i < kReachableCensusEntries; ++i) {
    SwitchCensusEntry& entry = gTopology.SwitchCensus[i];
    if (entry.Bus == 0) {
      CountBridges(entry, rootBridge, bus);
      if (entry.Bus != 0) index = static_cast<UINT8>(i);
      return EFI_SUCCESS;
    }
    if (entry.Bus == bus && entry.RootBridge == rootBridge) {
      index = static_cast<UINT8>(i);
      return EFI_SUCCESS;
    }
  }
  return EFI_SUCCESS;
}

bool IsRemainderPort(HpcAddressKey key) {
  RootBridge rootBridge = KeyRootBridge(key);
  UINT8 bus = KeyBus(key);
  for (UINTN i = 0; i < kReachableCensusEntries; ++i) {
    const SwitchCensusEntry& entry = gTopology.SwitchCensus[i];
    if (entry.Bus == 0) return false;
    if (entry.RootBridge == rootBridge && entry.Bus == bus &&
        entry.RemainderDevice == KeyDevice(key)) {
      return true;
    }
  }
  return false;
}
