// One pass of the bridge search: the first bridge whose secondary bus is the
// target. The driver's definition (bridge_pass.cpp) goes through the
// request's memo; the tests and the benchmark that hold the memo up against
// the search without it link topology/plain/ in its place.
#pragma once

#include "include/hpc_types.h"
#include "topology/bridge_search_memo.h"

BridgeMatch FindBridgeAbove(RootBridge rootBridge, UINT8 targetBus);
