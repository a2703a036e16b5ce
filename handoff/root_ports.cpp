#include "handoff/root_ports.h"

UINT8 RootPortKindOf(UINTN device) {
  for (const RootPortPlace& place : kRootPorts.SaPorts) {
    if (place.Device == device) return SaPort;
  }
  for (UINT8 pchDevice : kRootPorts.PchDevices) {
    if (pchDevice == device) return PchPort;
  }
  if (device == kRootPorts.IntegratedDevice) return IntegratedPort;
  return device == kNoDevice ? PchPort : 0;
}
