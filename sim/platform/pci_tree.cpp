#include "sim/platform/pci_tree.h"

#include <algorithm>
#include <set>

#include "sim/hardware/hardware.h"
#include "sim/platform/bar_layout.h"

namespace {

using namespace pci;

// The PCI Express capability sits at the first offset past the header.
constexpr uint16_t kPciExpressCapabilityOffset = kFirstCapabilityOffset;

uint8_t PortType(PciKind kind) {
  switch (kind) {
    case PciKind::RootPort:
      return kPortTypeRootPort;
    case PciKind::SwitchUpstream:
      return kPortTypeUpstream;
    case PciKind::SwitchDownstream:
      return kPortTypeDownstream;
    default:
      return kPortTypeEndpoint;
  }
}

// Root and downstream ports lead to a slot; only they carry Slot Capabilities.
bool HasSlot(PciKind kind) {
  return kind == PciKind::RootPort || kind == PciKind::SwitchDownstream;
}

void LayPciExpressCapability(uint8_t rootBridge, uint8_t bus, const PciNodeSpec& node) {
  SimHardware& hw = Hardware();
  const uint16_t cap = kPciExpressCapabilityOffset;
  hw.WriteConfig8(rootBridge, bus, node.device, node.function, kStatus,
                  static_cast<uint8_t>(kStatusCapabilitiesList));
  hw.WriteConfig8(rootBridge, bus, node.device, node.function, kCapabilitiesPointer,
                  static_cast<uint8_t>(cap));
  hw.WriteConfig8(rootBridge, bus, node.device, node.function, cap, kCapabilityIdPciExpress);
  hw.WriteConfig8(rootBridge, bus, node.device, node.function, cap + kCapabilityNext, 0);
  uint16_t capabilities =
      static_cast<uint16_t>(kCapabilityVersion2 | (PortType(node.kind) << kPortTypeShift) |
                            (HasSlot(node.kind) ? kSlotImplemented : 0));
  hw.WriteConfig16(rootBridge, bus, node.device, node.function, cap + kPciExpressCapabilities,
                   capabilities);
  hw.WriteConfig32(rootBridge, bus, node.device, node.function, cap + kLinkCapabilities,
                   static_cast<uint32_t>(node.portNumber) << kLinkPortNumberShift);
  hw.WriteConfig32(rootBridge, bus, node.device, node.function, cap + kSlotCapabilities,
                   node.hotPlugCapable && HasSlot(node.kind) ? kSlotHotPlugCapable : 0);
}

// A function dumped from a real machine is laid byte for byte, its
// capability lists and multi-function bit as they were.
void LayDumpedFunction(uint8_t rootBridge, uint8_t bus, const PciNodeSpec& node) {
  SimHardware& hw = Hardware();
  hw.RemoveFunction(rootBridge, bus, node.device, node.function);
  size_t count = std::min(node.config.size(), SimHardware::kFunctionBytes);
  for (size_t offset = 0; offset < count; ++offset) {
    hw.WriteConfig8(rootBridge, bus, node.device, node.function, static_cast<uint16_t>(offset),
                    node.config[offset]);
  }
}

void LayFunction(uint8_t rootBridge, uint8_t bus, const PciNodeSpec& node, bool multiFunction) {
  if (!node.config.empty()) {
    LayDumpedFunction(rootBridge, bus, node);
    LayDumpedBarsAndWindows(rootBridge, bus, node);
    return;
  }
  SimHardware& hw = Hardware();
  uint8_t device = node.device, function = node.function;
  hw.RemoveFunction(rootBridge, bus, device, function);  // a fresh, all-zero header
  hw.WriteConfig16(rootBridge, bus, device, function, kVendorId, node.vendorId);
  hw.WriteConfig16(rootBridge, bus, device, function, kDeviceId, node.deviceId);
  bool bridge = IsBridgeKind(node.kind);
  hw.WriteConfig8(rootBridge, bus, device, function, kBaseClass,
                  bridge ? kBridgeBaseClass : kEndpointBaseClass);
  hw.WriteConfig8(rootBridge, bus, device, function, kSubClass,
                  bridge ? kPciToPciSubClass : kEndpointSubClass);
  hw.WriteConfig8(rootBridge, bus, device, function, kClassCode,
                  bridge ? 0 : kEndpointProgrammingInterface);
  uint8_t headerType = bridge ? kHeaderTypeBridge : kHeaderTypeEndpoint;
  if (multiFunction) headerType |= kHeaderTypeMultiFunction;
  hw.WriteConfig8(rootBridge, bus, device, function, kHeaderType, headerType);
  // A conventional bridge has no capability list at all.
  if (node.kind != PciKind::ConventionalBridge) LayPciExpressCapability(rootBridge, bus, node);
  LayBarsAndWindows(rootBridge, bus, node);
}

}  // namespace

bool IsBridgeKind(PciKind kind) {
  return kind == PciKind::RootPort || kind == PciKind::SwitchUpstream ||
         kind == PciKind::SwitchDownstream || kind == PciKind::ConventionalBridge;
}

void LayPciBus(uint8_t rootBridge, uint8_t bus, const std::vector<PciNodeSpec>& nodes) {
  std::set<uint8_t> seen, multiFunction;
  for (const PciNodeSpec& node : nodes) {
    if (!seen.insert(node.device).second) multiFunction.insert(node.device);
  }
  for (const PciNodeSpec& node : nodes) {
    // A number outside the bus's devices or functions names no function.
    if (node.device >= kDevicesPerBus || node.function >= kFunctionsPerDevice) continue;
    LayFunction(rootBridge, bus, node, multiFunction.count(node.device) != 0);
  }
}

void LayPciTree(const PlatformSpec& platform) {
  for (uint8_t rootBridge = 0; rootBridge < platform.rootBridges.size(); ++rootBridge) {
    LayPciBus(rootBridge, 0, platform.rootBridges[rootBridge]);
  }
}
