// The search for the port above a bus: the PCI-to-PCI bridge whose secondary
// bus it is, passing over switch upstream ports.
#pragma once

#include "include/hpc_types.h"

// Bus 0, device 255: a device number no bridge can have (devices run 0-31),
// and on bus 0, so the division treats it like a root port without an answer.
inline constexpr HpcAddressKey NoBridgeKey = MakeHpcAddressKey(0, 0, 255, 0);

// The key of the first bridge in bus, device, function order whose secondary
// bus is targetBus and which is not a PCI Express endpoint; when that bridge
// is a switch upstream port, the search goes on for the bus the upstream port
// sits on. A bridge without a PCI Express capability (a conventional
// PCI-to-PCI bridge) is a possible answer like a downstream port. Returns
// NoBridgeKey when no bridge matches, and when the upstream ports passed over
// lead round in a cycle. Reads configuration space through the request's memo
// (topology/bridge_search_memo.h): the padding request that calls it resets
// the memo first, and configuration space must not change until it is reset
// again.
HpcAddressKey FindUpstreamBridge(RootBridge rootBridge, UINT8 targetBus);
