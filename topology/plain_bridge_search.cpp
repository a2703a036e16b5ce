#include "topology/plain_bridge_search.h"

#include "include/pci_registers.h"
#include "topology/bridge_probe.h"
#include "topology/bridge_search.h"
#include "topology/bridge_search_memo.h"
#include "topology/topology_state.h"

namespace {

// One pass over every bus of the root bridge, reading every function it meets
// afresh. The secondary bus is compared before the port type is looked up:
// the answer is the same, and the bridges that lead elsewhere (nearly all of
// them) cost one read instead of a capability walk.
BridgeMatch ScanForBridgeAbove(RootBridge rootBridge, UINT8 targetBus) {
  BridgeMatch match = {false, false, NoBridgeKey};
  for (UINT32 bus = 0; bus < pci::kBusesPerRootBridge && !match.found; ++bus) {
    UINT8 busNumber = static_cast<UINT8>(bus);
    ForEachBridgeOnBus(rootBridge, busNumber,
                       [&](UINT8 device, UINT8 function, ConfigAddress address) {
                         if (ReadConfig8(address, pci::kSecondaryBus) != targetBus) return false;
                         PortKind kind = ReadPortKind(rootBridge, busNumber, device, function);
                         if (kind == PortKind::Endpoint) return false;
                         match = {true, kind == PortKind::UpstreamPort,
                                  MakeHpcAddressKey(rootBridge, busNumber, device, function)};
                         return true;
                       });
  }
  return match;
}

}  // namespace

void UsePlainBridgeSearch(bool plain) {
  gTopology.PlainBridgePass = plain ? ScanForBridgeAbove : nullptr;
}
