#include "topology/plain/plain_bridge_search.h"

#include "include/pci_registers.h"
#include "topology/bridge_pass.h"
#include "topology/bridge_probe.h"
#include "topology/bridge_search.h"
#include "topology/config_access.h"

namespace {

bool gPlain = false;

// Whether the bridge at address is the pass's answer for targetBus. The
// secondary bus is compared before the port type is looked up: the answer is
// the same, and the bridges that lead elsewhere (nearly all of them) cost
// one read instead of a capability walk.
bool Matches(RootBridge rootBridge, UINT8 bus, UINT8 device, UINT8 function, UINT8 targetBus,
             BridgeMatch& match) {
  ConfigAddress address = FunctionConfigAddress(rootBridge, bus, device, function);
  if (ReadConfig8(address, pci::kSecondaryBus) != targetBus) return false;
  PortKind kind =
      ReadPortKind(address, FindPciExpressCapability(rootBridge, bus, device, function));
  if (kind == PortKind::Endpoint) return false;
  match = {true, kind == PortKind::UpstreamPort,
           MakeHpcAddressKey(rootBridge, bus, device, function)};
  return true;
}

// One pass over every bus of the root bridge, reading every function it meets
// afresh. A device whose function 0 does not answer is skipped whole.
BridgeMatch ScanForBridgeAbove(RootBridge rootBridge, UINT8 targetBus) {
  BridgeMatch match = {false, false, NoBridgeKey};
  for (UINT32 bus = 0; bus < pci::kBusesPerRootBridge; ++bus) {
    for (UINT32 device = 0; device < pci::kDevicesPerBus; ++device) {
      for (UINT32 function = 0; function < pci::kFunctionsPerDevice; ++function) {
        UINT8 b = static_cast<UINT8>(bus), d = static_cast<UINT8>(device),
              f = static_cast<UINT8>(function);
        FunctionProbe probe = ProbeFunction(FunctionConfigAddress(rootBridge, b, d, f));
        if (probe == FunctionProbe::Absent && function == 0) break;
        if (probe == FunctionProbe::Bridge && Matches(rootBridge, b, d, f, targetBus, match))
          return match;
      }
    }
  }
  return match;
}

}  // namespace

void UsePlainBridgeSearch(bool plain) { gPlain = plain; }

BridgeMatch FindBridgeAbove(RootBridge rootBridge, UINT8 targetBus) {
  if (gPlain) return ScanForBridgeAbove(rootBridge, targetBus);
  return FindBridgeAboveThroughMemo(rootBridge, targetBus);
}
