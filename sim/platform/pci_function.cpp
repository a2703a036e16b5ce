/*
 * Writes a PCI function's header, and on request a PCI Express capability, into the simulated
 * configuration space. A caller fills PciFunctionRegisters, passes it through PciToPciBridge for a
 * bridge, and hands it to LayPciFunction. Bus numbers come afterwards through SetBridgeBusNumbers,
 * because laying a function discards everything it held.
 */
#include "sim/platform/pci_function.h"

#include "sim/hardware/hardware.h"

namespace {

using namespace pci;

uint16_t PciExpressCapabilitiesOf(const PciFunctionRegisters& registers) {
  // Packs version, port type and slot flag into one register: port type 4 with a slot gives 0x2 |
  // 0x40 | 0x100 = 0x142.
  return static_cast<uint16_t>(kCapabilityVersion2 | (registers.portType << kPortTypeShift) |
                               (registers.slotImplemented ? kSlotImplemented : 0));
}

void LayPciExpressCapability(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                             const PciFunctionRegisters& registers) {
  SimHardware& hw = Hardware();
  const uint16_t cap = kLaidPciExpressCapabilityOffset;
  // Software follows the capabilities pointer only when this status bit is set, so both are needed
  // for the capability to be found.
  hw.WriteConfig8(rootBridge, bus, device, function, kStatus, kStatusCapabilitiesList);
  hw.WriteConfig8(rootBridge, bus, device, function, kCapabilitiesPointer,
                  static_cast<uint8_t>(cap));
  hw.WriteConfig8(rootBridge, bus, device, function, cap + kCapabilityId, kCapabilityIdPciExpress);
  // A next pointer of 0 ends the list, making this the only capability.
  hw.WriteConfig8(rootBridge, bus, device, function, cap + kCapabilityNext, 0);
  hw.WriteConfig16(rootBridge, bus, device, function, cap + kPciExpressCapabilities,
                   PciExpressCapabilitiesOf(registers));
  // Writes the whole register, so the link fields other than the port number read as zero.
  hw.WriteConfig32(rootBridge, bus, device, function, cap + kLinkCapabilities,
                   static_cast<uint32_t>(registers.portNumber) << kLinkPortNumberShift);
  hw.WriteConfig32(rootBridge, bus, device, function, cap + kSlotCapabilities,
                   registers.slotCapabilities);
}

}  // namespace

// Works on its own copy and replaces only class, subclass, interface and header layout; IDs and
// PCI Express fields pass through. Nothing reaches the hardware until LayPciFunction.
PciFunctionRegisters PciToPciBridge(PciFunctionRegisters registers) {
  registers.baseClass = kBridgeBaseClass;
  registers.subClass = kPciToPciSubClass;
  registers.programmingInterface = 0;
  registers.headerLayout = kHeaderLayoutBridge;
  return registers;
}

void LayPciFunction(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                    const PciFunctionRegisters& registers) {
  SimHardware& hw = Hardware();
  hw.RemoveFunction(rootBridge, bus, device, function);  // a fresh, all-zero header
  hw.WriteConfig16(rootBridge, bus, device, function, kVendorId, registers.vendorId);
  hw.WriteConfig16(rootBridge, bus, device, function, kDeviceId, registers.deviceId);
  hw.WriteConfig8(rootBridge, bus, device, function, kBaseClass, registers.baseClass);
  hw.WriteConfig8(rootBridge, bus, device, function, kSubClass, registers.subClass);
  hw.WriteConfig8(rootBridge, bus, device, function, kProgrammingInterface,
                  registers.programmingInterface);
  // The mask keeps a multi-function bit in headerLayout from getting through; only the
  // multiFunction field sets it.
  uint8_t headerType = registers.headerLayout & kHeaderLayoutMask;
  if (registers.multiFunction) headerType |= kHeaderMultiFunction;
  hw.WriteConfig8(rootBridge, bus, device, function, kHeaderType, headerType);
  if (registers.pciExpress) LayPciExpressCapability(rootBridge, bus, device, function, registers);
}

// Meant for a bridge header and not checked: in an endpoint's header these bytes belong to a BAR.
void SetBridgeBusNumbers(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                         uint8_t primary, uint8_t secondary, uint8_t subordinate) {
  SimHardware& hw = Hardware();
  hw.WriteConfig8(rootBridge, bus, device, function, kPrimaryBus, primary);
  hw.WriteConfig8(rootBridge, bus, device, function, kSecondaryBus, secondary);
  hw.WriteConfig8(rootBridge, bus, device, function, kSubordinateBus, subordinate);
}
