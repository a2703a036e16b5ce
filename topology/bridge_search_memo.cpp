#include "topology/bridge_search_memo.h"

#include <stddef.h>

#include "firmware/memory.h"
#include "topology/bridge_probe.h"
#include "topology/bridge_search.h"
#include "topology/topology_state.h"

namespace {

static_assert(sizeof(BridgeSearchMemo) == 164620, "the size the header states");

// The outcome of a remembered pass.
constexpr UINT8 kPassNotRun = 0;
constexpr UINT8 kNoBridge = 1;
constexpr UINT8 kBridge = 2;
constexpr UINT8 kUpstreamPort = 3;

// A capability offset no walk gives (they are 0 or dword-aligned at 0x40 or
// above): the bridge's list has not been walked in this request.
constexpr UINT8 kCapabilityNotWalked = 1;

// ProbedFunctions of a device whose function 0 does not answer.
constexpr UINT8 kAbsentDevice = 0xFF;

// What RootBridge holds once a request has begun and nothing has looked in
// the memo: no root bridge is numbered so, and the first look-up forgets.
constexpr UINT8 kNoRootBridge = 0xFF;

constexpr UINT32 kPositionBusShift = 8;
constexpr UINT32 kPositionDeviceShift = 3;

void Forget(BridgeSearchMemo& memo, RootBridge rootBridge) {
  ZeroBytes(&memo, offsetof(BridgeSearchMemo, AnsweringSlots));
  memo.RootBridge = rootBridge;
}

// The memo of the request for the root bridge, forgotten on the first
// look-up after ResetBridgeSearchMemo; one request searches one root bridge,
// so another one starts afresh.
BridgeSearchMemo& MemoFor(RootBridge rootBridge) {
  BridgeSearchMemo& memo = gTopology.BridgeSearch;
  if (memo.RootBridge != rootBridge) Forget(memo, rootBridge);
  return memo;
}

UINT32 Position(UINT8 bus, UINT8 device, UINT8 function) {
  return (UINT32{bus} << kPositionBusShift) | (UINT32{device} << kPositionDeviceShift) | function;
}

ConfigAddress AddressOf(const BridgeSearchMemo& memo, UINT32 position) {
  return FunctionConfigAddress(memo.RootBridge, static_cast<UINT8>(position >> kPositionBusShift),
                               static_cast<UINT8>(position >> kPositionDeviceShift),
                               static_cast<UINT8>(position % pci::kFunctionsPerDevice));
}

bool IsBridge(const BridgeSearchMemo& memo, UINT32 position) {
  return ((memo.BridgeFunctions[position / pci::kFunctionsPerDevice] >>
           (position % pci::kFunctionsPerDevice)) &
          1) != 0;
}

// Probes the functions of a device up to last that this request has not,
// recording which are PCI-to-PCI bridges and each bridge's Secondary Bus
// Number. A device whose function 0 does not answer is marked absent.
void ProbeThrough(BridgeSearchMemo& memo, UINT32 slot, UINT32 last) {
  for (UINT32 f = memo.ProbedFunctions[slot]; f <= last; ++f) {
    UINT32 position = slot * pci::kFunctionsPerDevice + f;
    ConfigAddress address = AddressOf(memo, position);
    FunctionProbe probe = ProbeFunction(address);
    memo.ProbedFunctions[slot] = static_cast<UINT8>(f + 1);
    if (probe == FunctionProbe::Absent && f == 0) {
      memo.ProbedFunctions[slot] = kAbsentDevice;
      return;
    }
    if (probe != FunctionProbe::Bridge) continue;
    memo.BridgeFunctions[slot] = static_cast<UINT8>(memo.BridgeFunctions[slot] | (1u << f));
    memo.SecondaryBus[position] = ReadConfig8(address, pci::kSecondaryBus);
    memo.Capability[position] = kCapabilityNotWalked;
  }
}

UINT8 CapabilityAt(BridgeSearchMemo& memo, UINT32 position) {
  if (memo.Capability[position] == kCapabilityNotWalked) {
    memo.Capability[position] =
        FindPciExpressCapability(memo.RootBridge, static_cast<UINT8>(position >> kPositionBusShift),
                                 static_cast<UINT8>(position >> kPositionDeviceShift),
                                 static_cast<UINT8>(position % pci::kFunctionsPerDevice));
  }
  return memo.Capability[position];
}

// Whether the function at position is the pass's answer for targetBus. The
// port type is read only of a bridge whose secondary bus is the target: once
// per request, since each target's pass runs once.
bool Matches(BridgeSearchMemo& memo, UINT32 position, UINT8 targetBus, RememberedPass& pass) {
  if (!IsBridge(memo, position) || memo.SecondaryBus[position] != targetBus) return false;
  PortKind kind = ReadPortKind(AddressOf(memo, position), CapabilityAt(memo, position));
  if (kind == PortKind::Endpoint) return false;
  pass = {kind == PortKind::UpstreamPort ? kUpstreamPort : kBridge,
          static_cast<UINT8>(position >> kPositionBusShift), static_cast<UINT8>(position)};
  return true;
}

// Whether a bridge of the device is the pass's answer, in function order.
// Each function is probed only once the ones before it are not the answer,
// as a scan without the memo would. A device probed whole with no bridge
// left from f on is passed at once: most devices a pass meets again.
bool DeviceMatches(BridgeSearchMemo& memo, UINT32 slot, UINT8 targetBus, RememberedPass& pass) {
  for (UINT32 f = 0; f < pci::kFunctionsPerDevice; ++f) {
    if (memo.ProbedFunctions[slot] <= f) {
      ProbeThrough(memo, slot, f);
    } else if (memo.ProbedFunctions[slot] == pci::kFunctionsPerDevice &&
               (memo.BridgeFunctions[slot] >> f) == 0) {
      return false;
    }
    if (Matches(memo, slot * pci::kFunctionsPerDevice + f, targetBus, pass)) return true;
  }
  return false;
}

// Moves the scan on to the next device whose function 0 answers and adds it
// to the scanned devices. False at the end of the root bridge.
bool ScanToNextDevice(BridgeSearchMemo& memo) {
  while (memo.ScannedSlots < kDeviceSlotsPerRootBridge) {
    UINT32 slot = memo.ScannedSlots++;
    ProbeThrough(memo, slot, 0);
    if (memo.ProbedFunctions[slot] == kAbsentDevice) continue;
    memo.AnsweringSlots[memo.AnsweringSlotCount++] = static_cast<UINT16>(slot);
    return true;
  }
  return false;
}

// A pass in scan order over the devices that answer: those already scanned
// from the memo, then the scan goes on as far as it must.
RememberedPass Pass(BridgeSearchMemo& memo, UINT8 targetBus) {
  RememberedPass pass = {kNoBridge, 0, 0};
  for (UINT32 i = 0; i < memo.AnsweringSlotCount || ScanToNextDevice(memo); ++i) {
    if (DeviceMatches(memo, memo.AnsweringSlots[i], targetBus, pass)) return pass;
  }
  return pass;
}

}  // namespace

void ResetBridgeSearchMemo() { gTopology.BridgeSearch.RootBridge = kNoRootBridge; }

BridgeMatch FindBridgeAboveThroughMemo(RootBridge rootBridge, UINT8 targetBus) {
  BridgeSearchMemo& memo = MemoFor(rootBridge);
  RememberedPass& pass = memo.Passes[targetBus];
  if (pass.Outcome == kPassNotRun) pass = Pass(memo, targetBus);
  if (pass.Outcome == kNoBridge) return {false, false, NoBridgeKey};
  UINT8 device = static_cast<UINT8>(pass.DeviceFunction >> kPositionDeviceShift);
  UINT8 function = static_cast<UINT8>(pass.DeviceFunction % pci::kFunctionsPerDevice);
  return {true, pass.Outcome == kUpstreamPort,
          MakeHpcAddressKey(rootBridge, pass.Bus, device, function)};
}

UINT8 BridgeFunctionsOfDevice(RootBridge rootBridge, UINT8 bus, UINT8 device) {
  BridgeSearchMemo& memo = MemoFor(rootBridge);
  UINT32 slot = Position(bus, device, 0) / pci::kFunctionsPerDevice;
  ProbeThrough(memo, slot, pci::kFunctionsPerDevice - 1);
  return memo.BridgeFunctions[slot];
}

UINT8 BridgeCapability(RootBridge rootBridge, UINT8 bus, UINT8 device, UINT8 function) {
  return CapabilityAt(MemoFor(rootBridge), Position(bus, device, function));
}
