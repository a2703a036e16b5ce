#include "topology/bridge_pass.h"

// Alone in its file, so that a definition linked in its place keeps this one
// out of the link.
BridgeMatch FindBridgeAbove(RootBridge rootBridge, UINT8 targetBus) {
  return FindBridgeAboveThroughMemo(rootBridge, targetBus);
}
