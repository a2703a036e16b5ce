#include "topology/bridge_search.h"

#include "topology/bridge_probe.h"
#include "topology/config_access.h"

namespace {

constexpr UINT16 kSecondaryBusOffset = 0x19;
// PCI Express Capabilities register, within the capability.
constexpr UINT16 kPciExpressCapabilitiesOffset = 0x02;
constexpr UINT32 kPortTypeShift = 4;
constexpr UINT8 kPortTypeMask = 0x0F;
constexpr UINT8 kPciExpressEndpoint = 0;
constexpr UINT8 kSwitchUpstreamPort = 5;

// Each upstream port passed over moves the search to another bus. With 256
// bus numbers a chain that does not repeat a bus passes at most 255; a longer
// one is a cycle in the bus numbering.
constexpr UINT32 kMaxUpstreamPortsPassed = kBusesPerRootBridge - 1;

struct BridgeMatch {
  bool found;
  bool upstreamPort;
  HpcAddressKey key;
};

enum class PortKind : UINT8 { Endpoint, UpstreamPort, OtherPort };

// A bridge without a PCI Express capability is a conventional PCI-to-PCI
// bridge: it is the bridge above its secondary bus like any downstream port,
// and its header bytes are never taken as a port type.
PortKind ClassifyPort(RootBridge rootBridge, UINT8 bus, UINT8 device, UINT8 function,
                      ConfigAddress address) {
  UINT8 capability = FindPciExpressCapability(rootBridge, bus, device, function);
  if (capability == 0) return PortKind::OtherPort;
  UINT8 capabilities[2] = {};
  ReadConfigBuffer(address + capability + kPciExpressCapabilitiesOffset, sizeof(capabilities),
                   capabilities);
  UINT8 portType = (capabilities[0] >> kPortTypeShift) & kPortTypeMask;
  if (portType == kPciExpressEndpoint) return PortKind::Endpoint;
  return portType == kSwitchUpstreamPort ? PortKind::UpstreamPort : PortKind::OtherPort;
}

// One pass over every bus of the root bridge. The secondary bus is compared
// before the port type is looked up: the answer is the same, and the bridges
// that lead elsewhere (nearly all of them) cost one read instead of a
// capability walk.
BridgeMatch FindBridgeAbove(RootBridge rootBridge, UINT8 targetBus) {
  BridgeMatch match = {false, false, NoBridgeKey};
  for (UINT32 bus = 0; bus < kBusesPerRootBridge && !match.found; ++bus) {
    UINT8 busNumber = static_cast<UINT8>(bus);
    ForEachBridgeOnBus(
        rootBridge, busNumber, [&](UINT8 device, UINT8 function, ConfigAddress address) {
          if (ReadConfig8(address, kSecondaryBusOffset) != targetBus) return false;
          PortKind kind = ClassifyPort(rootBridge, busNumber, device, function, address);
          if (kind == PortKind::Endpoint) return false;
          match = {true, kind == PortKind::UpstreamPort,
                   MakeHpcAddressKey(rootBridge, busNumber, device, function)};
          return true;
        });
  }
  return match;
}

}  // namespace

HpcAddressKey FindUpstreamBridge(RootBridge rootBridge, UINT8 targetBus) {
  // A search is fully determined by its target bus, so meeting a target a
  // second time means the upstream ports lead round in a cycle.
  UINT8 searched[kBusesPerRootBridge / 8] = {};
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
