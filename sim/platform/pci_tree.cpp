#include "sim/platform/pci_tree.h"

#include <algorithm>
#include <set>

#include "sim/hardware/hardware.h"
#include "sim/platform/bar_layout.h"

namespace {

using namespace pci;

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

// Bridges are PCI-to-PCI bridges; endpoints are laid as NVM Express
// controllers. A conventional bridge has no capability list at all.
PciFunctionRegisters RegistersOf(const PciNodeSpec& node, bool multiFunction) {
  PciFunctionRegisters registers;
  registers.vendorId = node.vendorId;
  registers.deviceId = node.deviceId;
  registers.baseClass = kMassStorageBaseClass;
  registers.subClass = kNvmSubClass;
  registers.programmingInterface = kNvmExpressInterface;
  registers.multiFunction = multiFunction;
  registers.pciExpress = node.kind != PciKind::ConventionalBridge;
  registers.portType = PortType(node.kind);
  registers.slotImplemented = HasSlot(node.kind);
  registers.portNumber = node.portNumber;
  registers.slotCapabilities = node.hotPlugCapable && HasSlot(node.kind) ? kSlotHotPlugCapable : 0;
  return IsBridgeKind(node.kind) ? PciToPciBridge(registers) : registers;
}

// Whether dumped bytes hold bus number registers: a PCI-to-PCI or CardBus
// bridge, whose primary, secondary and subordinate buses sit at one place.
bool HasBusRegisters(const std::vector<uint8_t>& config) {
  if (config.size() <= kSubordinateBus) return false;
  uint8_t layout = config[kHeaderType] & kHeaderLayoutMask;
  return layout == kHeaderLayoutBridge || layout == kHeaderLayoutCardBus;
}

// A function dumped from a real machine is laid byte for byte, its
// capability lists and multi-function bit as they were, but as it reads
// after reset: a bridge's bus number registers are 0 until the enumerator
// programs them. The numbers the machine's firmware left there stay in
// node.config, where the report's firmware reserve reads them; laid as they
// are, a bridge the enumerator has not reached yet would answer for a bus it
// no longer leads to.
void LayDumpedFunction(uint8_t rootBridge, uint8_t bus, const PciNodeSpec& node) {
  SimHardware& hw = Hardware();
  hw.RemoveFunction(rootBridge, bus, node.device, node.function);
  size_t count = std::min(node.config.size(), SimHardware::kFunctionBytes);
  for (size_t offset = 0; offset < count; ++offset) {
    hw.WriteConfig8(rootBridge, bus, node.device, node.function, static_cast<uint16_t>(offset),
                    node.config[offset]);
  }
  if (!HasBusRegisters(node.config)) return;
  for (uint16_t offset : {kPrimaryBus, kSecondaryBus, kSubordinateBus}) {
    hw.WriteConfig8(rootBridge, bus, node.device, node.function, offset, 0);
  }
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
    if (!node.config.empty()) {
      LayDumpedFunction(rootBridge, bus, node);
      LayDumpedBarsAndWindows(rootBridge, bus, node);
      continue;
    }
    LayPciFunction(rootBridge, bus, node.device, node.function,
                   RegistersOf(node, multiFunction.count(node.device) != 0));
    LayBarsAndWindows(rootBridge, bus, node);
  }
}

void LayPciTree(const PlatformSpec& platform) {
  for (uint8_t rootBridge = 0; rootBridge < platform.rootBridges.size(); ++rootBridge) {
    LayPciBus(rootBridge, 0, platform.rootBridges[rootBridge]);
  }
}
