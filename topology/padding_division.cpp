#include "topology/padding_division.h"

#include "include/decision_record.h"
#include "include/efi_status.h"
#include "topology/bridge_search.h"
#include "topology/switch_census.h"
#include "topology/topology_state.h"

namespace {

// Bus numbers a switch takes for itself before its ports share the rest.
constexpr UINT32 kSwitchOwnBuses = 2;

constexpr UINT32 kMaxClimbLevels = 384;
// One record per level climbed and one for the ancestor with the answer.
constexpr UINT32 kAncestorChainRecords = kMaxClimbLevels + 1;

// Root ports whose amounts come from the setup-driven policy (SA ports at
// devices 1 and 6, PCH ports at 27, 28, 29 and 255). Without an answer of
// their own nothing above them can supply one. NoBridgeKey is on bus 0 at
// device 255, so a port with no bridge above ends here too.
constexpr UINT8 kPolicyRootPortDevices[] = {1, 6, 27, 28, 29, 255};

struct Share {
  UINT8 BusCount;
  UINT16 MemSizeMb;
  UINT16 PmemSizeMb;
  UINT8 IoSizeKb;
};

struct AncestorRecord {
  HpcAddressKey Key;
  Share Values;
};

// Record 0 is the starting port, record n - 1 the last port climbed through,
// record n the ancestor with the values found for it. About 6 KiB, held in
// the caller's stack frame for one call.
using AncestorChain = AncestorRecord[kAncestorChainRecords];

bool IsPolicyRootPort(HpcAddressKey key) {
  if (KeyBus(key) != 0) return false;
  for (UINT8 device : kPolicyRootPortDevices) {
    if (KeyDevice(key) == device) return true;
  }
  return false;
}

// The census of the port's bus. False when the entry the census gives is not
// this bus's (the bus holds no bridge, or every reachable entry is taken by
// other buses), so that another bus's counts are never used.
bool TakeCensus(HpcAddressKey port, SwitchCensusEntry& census) {
  // Bus 0 is never counted; a free entry must not pass for its census.
  if (KeyBus(port) == 0) return false;
  UINT8 index = 0;
  if (GetSwitchCensusEntry(KeyRootBridge(port), KeyBus(port), index) != EFI_SUCCESS) return false;
  const SwitchCensusEntry& entry = gTopology.SwitchCensus[index];
  if (entry.Bus != KeyBus(port) || entry.RootBridge != KeyRootBridge(port)) {
    RecordCensus(port, false, 0, 0, 0);
    return false;
  }
  census = entry;
  RecordCensus(port, true, entry.HotPlugPorts, entry.OtherPorts, entry.RemainderDevice);
  return true;
}

// The memory, prefetchable memory and I/O shares; census.HotPlugPorts is not 0.
// Each port that is not hot-plug capable keeps 1 MiB of memory.
void DivideSpaces(const Share& parent, const SwitchCensusEntry& census, Share& share) {
  UINT32 hotPlug = census.HotPlugPorts;
  UINT32 other = census.OtherPorts;
  share.MemSizeMb =
      static_cast<UINT16>(parent.MemSizeMb < other ? 0 : (parent.MemSizeMb - other) / hotPlug);
  share.PmemSizeMb = static_cast<UINT16>(parent.PmemSizeMb / hotPlug);
  share.IoSizeKb = static_cast<UINT8>(parent.IoSizeKb / hotPlug);
  RecordSpaceShare({parent.BusCount, parent.MemSizeMb, parent.PmemSizeMb, parent.IoSizeKb}, other,
                   hotPlug, {share.BusCount, share.MemSizeMb, share.PmemSizeMb, share.IoSizeKb});
}

// The bus-number share of one level of the descent: the switch's own buses
// and one per other port come first, the rest is divided evenly among the
// hot-plug ports and the remainder goes to the remainder port. The remainder
// stays with this level. census.HotPlugPorts is not 0.
UINT8 DescentBusShare(UINT8 parentBusCount, const SwitchCensusEntry& census, HpcAddressKey port) {
  UINT32 reserved = kSwitchOwnBuses + census.OtherPorts;
  if (parentBusCount < reserved) {
    RecordBusShare(port, false, parentBusCount, reserved, census.HotPlugPorts, 0, 0, false, 0);
    return 0;
  }
  UINT32 quotient = (parentBusCount - reserved) / census.HotPlugPorts;
  UINT32 remainder = (parentBusCount - reserved) % census.HotPlugPorts;
  if (remainder != 0 && IsRemainderPort(port)) quotient += remainder;
  // The remainder was taken when the quotient grew by it.
  RecordBusShare(port, false, parentBusCount, reserved, census.HotPlugPorts, quotient, remainder,
                 quotient != (parentBusCount - reserved) / census.HotPlugPorts,
                 static_cast<UINT8>(quotient));
  return static_cast<UINT8>(quotient);
}

// Fills the level's values from its parent's. A bus without hot-plug-capable
// ports shares nothing out: its ports get 0 throughout. Returns false when the
// level fails (its port is on bus 0, or its bus has no census entry); its
// values then stay 0.
bool DivideLevel(const Share& parent, AncestorRecord& level) {
  if (KeyBus(level.Key) == 0) return false;
  SwitchCensusEntry census = {};
  if (!TakeCensus(level.Key, census)) return false;
  if (census.HotPlugPorts == 0) return true;
  level.Values.BusCount = DescentBusShare(parent.BusCount, census, level.Key);
  DivideSpaces(parent, census, level.Values);
  return true;
}

// The bus-number share of the port itself. Unlike a descent level, a parent
// too small to give every hot-plug port one bus gives this port none, and the
// remainder is kept in CarriedBusRemainder.
UINT8 PortBusShare(UINT8 parentBusCount, const SwitchCensusEntry& census, HpcAddressKey port) {
  UINT32 reserved = kSwitchOwnBuses + census.OtherPorts;
  if (parentBusCount < reserved + census.HotPlugPorts) {
    RecordBusShare(port, true, parentBusCount, reserved, census.HotPlugPorts, 0, 0, false, 0);
    return 0;
  }
  UINT32 quotient = (parentBusCount - reserved) / census.HotPlugPorts;
  UINT32 remainder = (parentBusCount - reserved) % census.HotPlugPorts;
  gTopology.CarriedBusRemainder = remainder;
  if (remainder != 0 && IsRemainderPort(port)) quotient += remainder;
  RecordBusShare(port, true, parentBusCount, reserved, census.HotPlugPorts, quotient, remainder,
                 quotient != (parentBusCount - reserved) / census.HotPlugPorts,
                 static_cast<UINT8>(quotient));
  return static_cast<UINT8>(quotient);
}

}  // namespace

void DivideDownFromAncestor(HpcAddressKey key, PaddingAnswerLookup lookupAnswer, UINT8& busCount,
                            UINT16& memSizeMb, UINT16& pmemSizeMb, UINT8& ioSizeKb) {
  AncestorChain chain = {};
  Share found = {busCount, memSizeMb, pmemSizeMb, ioSizeKb};
  HpcAddressKey port = key;
  UINT32 levels = 0;
  bool endedOnBusZero = false;
  while (found.BusCount == 0 && levels < kMaxClimbLevels) {
    chain[levels++].Key = port;
    // A level on bus 0 fails whatever lies above it, so nothing above it can
    // reach the levels below; this also ends the climb at NoBridgeKey.
    if (KeyBus(port) == 0) {
      endedOnBusZero = true;
      RecordDivisionEnd(kDivisionClimbEndsOnBusZero);
      break;
    }
    // A bus the climb has passed through before leads where it led then:
    // the request's memo answers such a search without a read.
    port = FindUpstreamBridge(KeyRootBridge(port), KeyBus(port));
    lookupAnswer(port, found.BusCount, found.MemSizeMb, found.PmemSizeMb, found.IoSizeKb);
    RecordClimbLevel(levels, port,
                     {found.BusCount, found.MemSizeMb, found.PmemSizeMb, found.IoSizeKb});
  }
  if (!endedOnBusZero) chain[levels] = {port, found};

  bool divided = true;
  for (UINT32 level = levels; level-- > 0;) {
    divided = DivideLevel(chain[level + 1].Values, chain[level]);
  }
  // divided now tells about the key's own level, the last one worked out.
  if (!divided) return;
  busCount = chain[0].Values.BusCount;
  memSizeMb = chain[0].Values.MemSizeMb;
  pmemSizeMb = chain[0].Values.PmemSizeMb;
  ioSizeKb = chain[0].Values.IoSizeKb;
}

void DividePaddingBehindSwitch(HpcAddressKey key, PaddingAnswerLookup lookupAnswer, UINT8& busCount,
                               UINT16& memSizeMb, UINT16& pmemSizeMb, UINT8& ioSizeKb) {
  ioSizeKb = 0;
  HpcAddressKey parent = FindUpstreamBridge(KeyRootBridge(key), KeyBus(key));
  lookupAnswer(parent, busCount, memSizeMb, pmemSizeMb, ioSizeKb);
  RecordParent(parent, {busCount, memSizeMb, pmemSizeMb, ioSizeKb});
  if (busCount == 0) {
    if (IsPolicyRootPort(parent)) {
      RecordDivisionEnd(kDivisionParentIsPolicyPort);
      return;
    }
    DivideDownFromAncestor(parent, lookupAnswer, busCount, memSizeMb, pmemSizeMb, ioSizeKb);
    if (busCount == 0) {
      RecordDivisionEnd(kDivisionNoAnswerAbove);
      return;
    }
  }

  SwitchCensusEntry census = {};
  if (!TakeCensus(key, census) || census.HotPlugPorts == 0) {
    // A census taken holds its bus, which is never 0.
    RecordDivisionEnd(census.Bus != 0 ? kDivisionNoHotPlugPorts : kDivisionNoCensus);
    // Without counts of its own bus, or with no hot-plug port on it to share
    // among, the port gets nothing rather than the parent's whole reserve.
    busCount = 0;
    memSizeMb = 0;
    pmemSizeMb = 0;
    ioSizeKb = 0;
    return;
  }
  Share parentValues = {busCount, memSizeMb, pmemSizeMb, ioSizeKb};
  Share share = {};
  share.BusCount = PortBusShare(parentValues.BusCount, census, key);
  DivideSpaces(parentValues, census, share);
  busCount = share.BusCount;
  memSizeMb = share.MemSizeMb;
  pmemSizeMb = share.PmemSizeMb;
  ioSizeKb = share.IoSizeKb;
}
