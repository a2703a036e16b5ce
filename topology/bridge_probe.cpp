/*
 * Classifies a PCI function through configuration reads, cheapest question first: whether it
 * answers, whether it is a PCI-to-PCI bridge and, asked separately, which port type its PCI
 * Express capability gives.
 */
#include "topology/bridge_probe.h"

FunctionProbe ProbeFunction(ConfigAddress function) {
  if (ReadConfig16(function, pci::kDeviceId) == pci::kAbsentDeviceId) return FunctionProbe::Absent;
  // The sub-class is read only for a bridge device.
  if (ReadConfig8(function, pci::kBaseClass) != pci::kBridgeBaseClass) return FunctionProbe::Other;
  if (ReadConfig8(function, pci::kSubClass) != pci::kPciToPciSubClass) return FunctionProbe::Other;
  return FunctionProbe::Bridge;
}

PortKind ReadPortKind(RootBridge rootBridge, UINT8 bus, UINT8 device, UINT8 function) {
  UINT8 capability = FindPciExpressCapability(rootBridge, bus, device, function);
  // An offset of 0 means no capability was found; reading on would take header bytes for the
  // register.
  if (capability == 0) return PortKind::OtherPort;
  UINT8 capabilities[2] = {};
  ReadConfigBuffer(FunctionConfigAddress(rootBridge, bus, device, function) + capability +
                       pci::kPciExpressCapabilities,
                   sizeof(capabilities), capabilities);
  // Configuration space is little-endian, so the port type sits in the first byte.
  UINT8 portType = (capabilities[0] >> pci::kPortTypeShift) & pci::kPortTypeMask;
  if (portType == pci::kPortTypeEndpoint) return PortKind::Endpoint;
  return portType == pci::kPortTypeUpstream ? PortKind::UpstreamPort : PortKind::OtherPort;
}
