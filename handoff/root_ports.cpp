#include "handoff/root_ports.h"

// Kept out of line: the image's link-time optimiser would inline it into the
// padding request, where it takes more bytes than the call.
[[gnu::noinline]] UINT8 RootPortKindOf(UINT8 device) {
  for (const RootPortPlace& place : kRootPorts.SaPorts) {
    if (place.Device == device) return SaPort;
  }
  for (UINT8 pchDevice : kRootPorts.PchDevices) {
    if (pchDevice == device) return PchPort;
  }
  if (device == kRootPorts.IntegratedDevice) return IntegratedPort;
  return device == kNoDevice ? PchPort : 0;
}
