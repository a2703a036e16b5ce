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

UINT8 PositionBus(UINT32 position) { return static_cast<UINT8>(position >> kPositionBusShift); }
UINT8 PositionDevice(UINT32 position) {
  return static_cast<UINT8>((position >> kPositionDeviceShift) % pci::kDevicesPerBus);
}
UINT8 PositionFunction(UINT32 position) {
  return static_cast<UINT8>(position % pci::kFunctionsPerDevice);
}

void Forget(BridgeSearchMemo& memo, RootBridge rootBridge) {
  memo.RootBridge = rootBridge;
  memo.ScannedFunctions = 0;
  // The bridge bits and secondary buses are written as the scan reaches them
  // and are read only below ScannedFunctions: nothing else needs clearing.
  ZeroBytes(memo.Passes, sizeof(memo.Passes));
}

// Probes the function at the scan's end and records it. Returns true when it
// is a PCI-to-PCI bridge, with its position; its Secondary Bus Number is then
// recorded too.
bool ScanNextFunction(BridgeSearchMemo& memo, UINT32& position) {
  position = memo.ScannedFunctions;
  UINT32 slot = position / pci::kFunctionsPerDevice;
  UINT8 function = PositionFunction(position);
  ConfigAddress address = FunctionConfigAddress(memo.RootBridge, PositionBus(position),
                                                PositionDevice(position), function);
  FunctionProbe probe = ProbeFunction(address);
  if (function == 0) {
    // What an earlier request left for this device goes.
    memo.BridgeFunctions[slot] = 0;
    if (probe == FunctionProbe::Absent) {
      memo.ScannedFunctions = (slot + 1) * pci::kFunctionsPerDevice;
      return false;
    }
  }
  memo.ScannedFunctions = position + 1;
  if (probe != FunctionProbe::Bridge) return false;
  memo.BridgeFunctions[slot] = static_cast<UINT8>(memo.BridgeFunctions[slot] | (1u << function));
  memo.SecondaryBus[position] = ReadConfig8(address, pci::kSecondaryBus);
  return true;
}

// Whether the bridge at position is the answer for its secondary bus: any
// kind but a PCI Express endpoint. Reads its port type; the caller asks only
// when its secondary bus is the target, once per target and request.
bool Answers(const BridgeSearchMemo& memo, UINT32 position, RememberedPass& pass) {
  PortKind kind = ReadPortKind(memo.RootBridge, PositionBus(position), PositionDevice(position),
                               PositionFunction(position));
  if (kind == PortKind::Endpoint) return false;
  pass = {kind == PortKind::UpstreamPort ? kUpstreamPort : kBridge, PositionBus(position),
          static_cast<UINT8>(position)};
  return true;
}

RememberedPass Pass(BridgeSearchMemo& memo, UINT8 targetBus) {
  RememberedPass pass = {kNoBridge, 0, 0};
  // The bridges already scanned, in scan order. The slot the scan stopped in
  // was cleared when its function 0 was probed.
  UINT32 slots = (memo.ScannedFunctions + pci::kFunctionsPerDevice - 1) / pci::kFunctionsPerDevice;
  for (UINT32 slot = 0; slot < slots; ++slot) {
    UINT8 bridges = memo.BridgeFunctions[slot];
    for (UINT32 function = 0; bridges != 0; ++function, bridges >>= 1) {
      UINT32 position = slot * pci::kFunctionsPerDevice + function;
      if ((bridges & 1) == 0 || memo.SecondaryBus[position] != targetBus) continue;
      if (Answers(memo, position, pass)) return pass;
    }
  }
  UINT32 position = 0;
  while (memo.ScannedFunctions < kFunctionsPerRootBridge) {
    if (!ScanNextFunction(memo, position) || memo.SecondaryBus[position] != targetBus) continue;
    if (Answers(memo, position, pass)) return pass;
  }
  return pass;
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
