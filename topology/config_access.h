// Reads of PCI Express configuration space straight from the memory-mapped
// configuration window of each root bridge. Nothing here writes, and nothing
// here remembers a value: every call loads afresh. Only the bridge search
// keeps what it read, for the length of one padding request
// (topology/bridge_search_memo.h).
#pragma once

#include "firmware/config_window.h"
#include "include/hpc_types.h"

// Names one byte of configuration space: register offset in bits 0-11,
// function in 12-14, device in 15-19, bus in 20-27, root bridge in bit 32.
using ConfigAddress = UINT64;

// The root bridge rides in bit 32 of a configuration address; the low 32 bits
// are the offset within that root bridge's window.
inline constexpr UINT32 kConfigRootBridgeShift = 32;

// The address of offset 0 of a function. The device is masked to 5 bits and
// the function to 3, so out-of-range numbers never reach a neighbouring field.
// Inline: every probe of a scan forms one, and a call would cost more than
// the shifts.
inline ConfigAddress FunctionConfigAddress(RootBridge rootBridge, UINT8 bus, UINT8 device,
                                           UINT8 function) {
  return (static_cast<ConfigAddress>(rootBridge & 1) << kConfigRootBridgeShift) |
         ConfigWindowOffset(bus, device, function, 0);
}

// The address of offset 0 of the function a key names; its register field is
// not used. Exported only for tests, which pin down how a key's fields map
// onto an address; the driver forms every address from a bus, device and
// function (FunctionConfigAddress).
ConfigAddress KeyConfigAddress(HpcAddressKey key);

// One load of exactly the width named, at offset within the function.
UINT8 ReadConfig8(ConfigAddress function, UINT16 offset);
UINT16 ReadConfig16(ConfigAddress function, UINT16 offset);

// Copies count bytes of configuration space from start upward into buffer,
// which need not be aligned, with every load naturally aligned. Returns count;
// returns 0 and reads nothing when buffer is null or when the range would run
// past the end of start's function.
UINT64 ReadConfigBuffer(ConfigAddress start, UINT64 count, VOID* buffer);

// The offset of the function's PCI Express capability (ID 0x10) when the
// capability list holds it at 0x40 or above. Every pointer of the list has its
// two reserved low bits cleared, so each load of the walk is a naturally
// aligned 16-bit one that cannot cross a dword. Returns 0 for every kind of
// absence: no list, an empty or ended list, an all-ones read, a capability
// below 0x40, one whose Slot Capabilities the list passed through as an
// earlier entry (so the slot is never read as a second register over an
// entry), a list that comes back to an entry it has visited (each entry is
// read at most once), or a list that has not ended within the room the
// header has for capabilities.
UINT8 FindPciExpressCapability(UINT8 rootBridge, UINT8 bus, UINT8 device, UINT8 function);
