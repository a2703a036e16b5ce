#include "handoff/root_ports.h"

static_assert(kPchRootPortDevices <= kSaHotPlugSwitchCount,
              "the lookup walks the PCH devices alongside the SA ports");

// One walk over the SA ports' places and, alongside, the PCH devices: the
// kinds' devices differ, so the order they are looked at in does not matter,
// and the image's optimiser makes the one loop the shortest code.
UINT8 RootPortKindOf(UINTN device) {
  for (UINTN i = 0; i < kSaHotPlugSwitchCount; ++i) {
    if (kRootPorts.SaPorts[i].Device == device) return SaPort;
    if (i < kPchRootPortDevices && kRootPorts.PchDevices[i] == device) return PchPort;
  }
  if (device == kRootPorts.IntegratedDevice) return IntegratedPort;
  return device == kNoDevice ? PchPort : 0;
}
