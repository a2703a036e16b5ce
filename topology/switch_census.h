// The census of a switch's downstream ports: per bus, how many bridges are
// hot-plug capable, how many are not, and which device takes what is left
// over after an even division. Taken once per bus and kept.
#pragma once

#include "include/efi_status.h"
#include "include/hpc_types.h"

struct SwitchCensusEntry {
  UINT8 RootBridge;
  UINT8 Bus;              // 0 marks a free entry; every walk stops at the first
  UINT8 RemainderDevice;  // the last hot-plug-capable bridge's device; 0 when none
  UINT8 HotPlugPorts;
  UINT8 OtherPorts;  // bridges without Hot-Plug Capable, conventional bridges included
};
static_assert(sizeof(SwitchCensusEntry) == 5, "five 8-bit fields");

inline constexpr UINTN kSwitchCensusEntries = 384;
// Entries are reached through an 8-bit index, so only the first 256 are used.
inline constexpr UINTN kReachableCensusEntries = 256;

// Writes to index the entry for the root bridge and bus, counting the bus's
// bridges into the next free entry when it has none yet. Leaves index as it
// was when the bus holds no PCI-to-PCI bridge, when bus is 0, and when every
// reachable entry already holds another bus. Always EFI_SUCCESS. Counts
// through the request's memo (topology/bridge_search_memo.h), sharing what
// the bridge search read: the padding request that calls it resets the memo
// first, and configuration space must not change until it is reset again.
EFI_STATUS GetSwitchCensusEntry(RootBridge rootBridge, UINT8 bus, UINT8& index);

// Whether the census entry for the key's root bridge and bus names the key's
// device as RemainderDevice. The function number is not compared. False when
// the bus has no entry.
bool IsRemainderPort(HpcAddressKey key);
