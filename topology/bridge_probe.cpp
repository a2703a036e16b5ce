#include "topology/bridge_probe.h"

FunctionProbe ProbeFunction(ConfigAddress function) {
  if (ReadConfig16(function, pci::kDeviceId) == pci::kAbsentDeviceId) return FunctionProbe::Absent;
  // The sub-class is read only for a bridge device.
  if (ReadConfig8(function, pci::kBaseClass) != pci::kBridgeBaseClass) return FunctionProbe::Other;
  if (ReadConfig8(function, pci::kSubClass) != pci::kPciToPciSubClass) return FunctionProbe::Other;
  return FunctionProbe::Bridge;
}

PortKind ReadPortKind(ConfigAddress function, UINT8 capability) {
  if (capability == 0) return PortKind::OtherPort;
  UINT8 capabilities[2] = {};
  ReadConfigBuffer(function + capability + pci::kPciExpressCapabilities, sizeof(capabilities),
                   capabilities);
  UINT8 portType = (capabilities[0] >> pci::kPortTypeShift) & pci::kPortTypeMask;
  if (portType == pci::kPortTypeEndpoint) return PortKind::Endpoint;
  return portType == pci::kPortTypeUpstream ? PortKind::UpstreamPort : PortKind::OtherPort;
}
