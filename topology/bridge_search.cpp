#include "topology/bridge_search.h"

#include "include/pci_registers.h"
#include "topology/bridge_pass.h"

namespace {

// Each upstream port passed over moves the search to another bus. With 256
// bus numbers a chain that does not repeat a bus passes at most 255; a longer
// one is a cycle in the bus numbering.
constexpr UINT32 kMaxUpstreamPortsPassed = pci::kBusesPerRootBridge - 1;

}  // namespace

HpcAddressKey FindUpstreamBridge(RootBridge rootBridge, UINT8 targetBus) {
  // A search is fully determined by its target bus, so meeting a target a
  // second time means the upstream ports lead round in a cycle.
  UINT8 searched[pci::kBusesPerRootBridge / 8] = {};
  UINT8 target = targetBus;
  for (UINT32 passed = 0; passed <= kMaxUpstreamPortsPassed; ++passed) {
    UINT8 bit = static_cast<UINT8>(1u << (target % 8));
    if ((searched[target / 8] & bit) != 0) return NoBridgeKey;
    searched[target / 8] = static_cast<UINT8>(searched[target / 8] | bit);

    BridgeMatch match = FindBridgeAbove(rootBridge, target);
    if (!match.found) return NoBridgeKey;
    if (!match.upstreamPort) return match.key;
    target = KeyBus(match.key);
  }
  return NoBridgeKey;
}
