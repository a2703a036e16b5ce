#include "topology/switch_census.h"

#include "include/pci_registers.h"
#include "topology/bridge_search_memo.h"
#include "topology/config_access.h"
#include "topology/topology_state.h"

namespace {

static_assert(kReachableCensusEntries <= kSwitchCensusEntries, "reachable entries exist");

// A bridge without a PCI Express capability has no slot register: the bytes
// its header holds at 0x14 belong to a Base Address Register, so such a
// bridge counts as not hot-plug capable. The capability comes from the
// request's memo, which the bridge search may already have walked.
bool IsHotPlugCapable(RootBridge rootBridge, UINT8 bus, UINT8 device, UINT8 function) {
  UINT8 capability = BridgeCapability(rootBridge, bus, device, function);
  if (capability == 0) return false;
  // The low half of Slot Capabilities holds Hot-Plug Capable.
  UINT8 slotCapabilities[2] = {};
  ReadConfigBuffer(FunctionConfigAddress(rootBridge, bus, device, function) + capability +
                       pci::kSlotCapabilities,
                   sizeof(slotCapabilities), slotCapabilities);
  return (slotCapabilities[0] & pci::kSlotHotPlugCapable) != 0;
}

// Counts the bridges of the bus into a free entry, probing through the
// request's memo. The entry is claimed only when a bridge is met, so a bus
// without bridges leaves it free.
void CountBridges(SwitchCensusEntry& entry, RootBridge rootBridge, UINT8 bus) {
  for (UINT32 d = 0; d < pci::kDevicesPerBus; ++d) {
    UINT8 device = static_cast<UINT8>(d);
    UINT8 bridges = BridgeFunctionsOfDevice(rootBridge, bus, device);
    for (UINT32 f = 0; f < pci::kFunctionsPerDevice; ++f) {
      if (((bridges >> f) & 1) == 0) continue;
      entry.RootBridge = rootBridge;
      entry.Bus = bus;
      if (IsHotPlugCapable(rootBridge, bus, device, static_cast<UINT8>(f))) {
        ++entry.HotPlugPorts;
        entry.RemainderDevice = device;
      } else {
        ++entry.OtherPorts;
      }
    }
  }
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
