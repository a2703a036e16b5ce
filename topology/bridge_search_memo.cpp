#include "topology/bridge_search_memo.h"

#include "firmware/memory.h"
#include "topology/bridge_probe.h"
#include "topology/bridge_search.h"
#include "topology/topology_state.h"

namespace {

static_assert(sizeof(BridgeSearchMemo) == 74504, "the size the header states");

// The outcome of a remembered pass.
constexpr UINT8 kPassNotRun = 0;
constexpr UINT8 kNoBridge = 1;
constexpr UINT8 kBridge = 2;
constexpr UINT8 kUpstreamPort = 3;

constexpr UINT32 kPositionBusShift = 8;
constexpr UINT32 kPositionDeviceShift = 3;

void Forget(BridgeSearchMemo& memo, RootBridge rootBridge) {
  memo.RootBridge = rootBridge;
  memo.ScannedFunctions = 0;
  // The bridge bits and secondary buses are written as the scan reaches them
  // and are read only below ScannedFunctions: nothing else needs clearing.
  ZeroBytes(memo.Passes, sizeof(memo.Passes));
}

// Probes the function at the scan's end and records whether it is a
// PCI-to-PCI bridge and, for a bridge, its Secondary Bus Number. The scan
// moves past it, or past its whole device when function 0 does not answer.
void ScanNextFunction(BridgeSearchMemo& memo, UINT8 bus, UINT8 device, UINT8 function) {
  UINT32 position = memo.ScannedFunctions;
  UINT32 slot = position / pci::kFunctionsPerDevice;
  ConfigAddress address = FunctionConfigAddress(memo.RootBridge, bus, device, function);
  FunctionProbe probe = ProbeFunction(address);
  memo.ScannedFunctions = position + 1;
  if (function == 0) {
    // What an earlier request left for this device goes.
    memo.BridgeFunctions[slot] = 0;
    if (probe == FunctionProbe::Absent)
      memo.ScannedFunctions = (slot + 1) * pci::kFunctionsPerDevice;
  }
  if (probe != FunctionProbe::Bridge) return;
  memo.BridgeFunctions[slot] = static_cast<UINT8>(memo.BridgeFunctions[slot] | (1u << function));
  memo.SecondaryBus[position] = ReadConfig8(address, pci::kSecondaryBus);
}

// A pass in scan order over every function: those already scanned from the
// memo, the rest scanned as they are reached. A device skipped whole, or a
// function that is no bridge, has its bit clear. The port type is read only
// of a bridge whose secondary bus is the target: once per request, since
// each target's pass runs once.
RememberedPass Pass(BridgeSearchMemo& memo, UINT8 targetBus) {
  for (UINT32 position = 0; position < kFunctionsPerRootBridge; ++position) {
    UINT8 bus = static_cast<UINT8>(position >> kPositionBusShift);
    UINT8 device = static_cast<UINT8>((position >> kPositionDeviceShift) % pci::kDevicesPerBus);
    UINT8 function = static_cast<UINT8>(position % pci::kFunctionsPerDevice);
    if (position == memo.ScannedFunctions) ScanNextFunction(memo, bus, device, function);
    UINT8 bridges = memo.BridgeFunctions[position / pci::kFunctionsPerDevice];
    if (((bridges >> function) & 1) == 0 || memo.SecondaryBus[position] != targetBus) continue;
    PortKind kind = ReadPortKind(memo.RootBridge, bus, device, function);
    if (kind == PortKind::Endpoint) continue;
    return {kind == PortKind::UpstreamPort ? kUpstreamPort : kBridge, bus,
            static_cast<UINT8>(position)};
  }
  return {kNoBridge, 0, 0};
}

}  // namespace

void ResetBridgeSearchMemo() { Forget(gTopology.BridgeSearch, 0); }

BridgeMatch FindBridgeAboveThroughMemo(RootBridge rootBridge, UINT8 targetBus) {
  BridgeSearchMemo& memo = gTopology.BridgeSearch;
  // One request searches one root bridge; another one starts afresh.
  if (memo.RootBridge != rootBridge) Forget(memo, rootBridge);
  RememberedPass& pass = memo.Passes[targetBus];
  if (pass.Outcome == kPassNotRun) pass = Pass(memo, targetBus);
  if (pass.Outcome == kNoBridge) return {false, false, NoBridgeKey};
  UINT8 device = static_cast<UINT8>(pass.DeviceFunction >> kPositionDeviceShift);
  UINT8 function = static_cast<UINT8>(pass.DeviceFunction % pci::kFunctionsPerDevice);
  return {true, pass.Outcome == kUpstreamPort,
          MakeHpcAddressKey(rootBridge, pass.Bus, device, function)};
}
