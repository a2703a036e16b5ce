// Lays PCI-to-PCI bridges into the simulated configuration space through the
// simulator's PCI function builder, so that each test shows the hierarchy it
// runs on and no test spells a register offset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "firmware/firmware_tables.h"
#include "include/pci_registers.h"
#include "sim/hardware/hardware.h"
#include "sim/platform/machine.h"
#include "sim/platform/pci_function.h"
#include "topology/topology_state.h"

namespace topology_test {

// PCI Express Device/Port Type values, by the names the tests use.
constexpr uint8_t kEndpoint = pci::kPortTypeEndpoint;
constexpr uint8_t kRootPort = pci::kPortTypeRootPort;
constexpr uint8_t kUpstreamPort = pci::kPortTypeUpstream;
constexpr uint8_t kDownstreamPort = pci::kPortTypeDownstream;

constexpr uint16_t kCapabilityOffset = kLaidPciExpressCapabilityOffset;

struct Function {
  uint8_t rootBridge;
  uint8_t bus;
  uint8_t device;
  uint8_t function;
};

// A function that answers and carries the class code given; nothing else set.
inline void AddFunction(const Function& f, uint8_t baseClass, uint8_t subClass) {
  PciFunctionRegisters registers;
  registers.baseClass = baseClass;
  registers.subClass = subClass;
  LayPciFunction(f.rootBridge, f.bus, f.device, f.function, registers);
}

// A function that is no bridge.
inline void AddOtherFunction(const Function& f) {
  AddFunction(f, pci::kSystemPeripheralBaseClass, pci::kOtherSystemPeripheralSubClass);
}

// A device whose function 0 does not answer is skipped whole: a bridge at
// another function gets a plain function 0 when it has none.
inline void AddFunctionZeroFor(const Function& f) {
  if (f.function != 0 && !Hardware().HasFunction(f.rootBridge, f.bus, f.device, 0)) {
    AddOtherFunction({f.rootBridge, f.bus, f.device, 0});
  }
}

inline void LayBridge(const Function& f, const PciFunctionRegisters& registers,
                      uint8_t secondaryBus) {
  AddFunctionZeroFor(f);
  LayPciFunction(f.rootBridge, f.bus, f.device, f.function, PciToPciBridge(registers));
  SetBridgeBusNumbers(f.rootBridge, f.bus, f.device, f.function, f.bus, secondaryBus, secondaryBus);
}

// A PCI-to-PCI bridge with a type 1 header and no capability list.
inline void AddConventionalBridge(const Function& f, uint8_t secondaryBus) {
  LayBridge(f, PciFunctionRegisters{}, secondaryBus);
}

// A PCI Express bridge: the capability list holds only the PCI Express
// capability, with the port type and the slot's Hot-Plug Capable bit. The
// slot always has Hot-Plug Surprise, the bit beside it, so that only bit 6
// can make a port hot-plug capable.
inline void AddBridge(const Function& f, uint8_t portType, uint8_t secondaryBus,
                      bool hotPlug = false) {
  PciFunctionRegisters registers;
  registers.pciExpress = true;
  registers.portType = portType;
  registers.slotImplemented = true;
  registers.slotCapabilities = pci::kSlotHotPlugSurprise | (hotPlug ? pci::kSlotHotPlugCapable : 0);
  LayBridge(f, registers, secondaryBus);
}

// The example hierarchy on root bridge 0: root port 0:28.4 to bus 2, switch
// upstream port 2:0.0 to bus 3, downstream ports on bus 3 at devices 0 and 1
// (hot-plug capable, to buses 4 and 5) and 2 (not, to bus 6).
inline void AddExampleHierarchy() {
  AddBridge({0, 0, 28, 4}, kRootPort, 2, true);
  AddBridge({0, 2, 0, 0}, kUpstreamPort, 3);
  AddBridge({0, 3, 0, 0}, kDownstreamPort, 4, true);
  AddBridge({0, 3, 1, 0}, kDownstreamPort, 5, true);
  AddBridge({0, 3, 2, 0}, kDownstreamPort, 6, false);
}

// A second switch below 3:2.0: upstream port 6:0.0 to bus 7, two hot-plug
// capable downstream ports on bus 7.
inline void AddSecondSwitch() {
  AddBridge({0, 6, 0, 0}, kUpstreamPort, 7);
  AddBridge({0, 7, 0, 0}, kDownstreamPort, 8, true);
  AddBridge({0, 7, 1, 0}, kDownstreamPort, 9, true);
}

// Raw register writes, for what the builder does not lay.
inline void Write8(const Function& f, uint16_t offset, uint8_t value) {
  Hardware().WriteConfig8(f.rootBridge, f.bus, f.device, f.function, offset, value);
}
inline void Write16(const Function& f, uint16_t offset, uint16_t value) {
  Hardware().WriteConfig16(f.rootBridge, f.bus, f.device, f.function, offset, value);
}

// The offsets and widths of the logged reads, relative to one function.
struct Load {
  uint16_t offset;
  uint8_t width;
  bool operator==(const Load& other) const {
    return offset == other.offset && width == other.width;
  }
};

inline std::vector<Load> LoadsWithin(const Function& f) {
  uint64_t base = SimHardware::ConfigAddress(f.rootBridge, f.bus, f.device, f.function, 0);
  std::vector<Load> loads;
  for (const PhysicalAccess& access : Hardware().AccessLog()) {
    if (access.address >= base && access.address < base + SimHardware::kFunctionBytes) {
      loads.push_back({static_cast<uint16_t>(access.address - base), access.width});
    }
  }
  return loads;
}

inline void PrintTo(const Load& load, std::ostream* os) {
  *os << "{0x" << std::hex << load.offset << std::dec << ", " << int{load.width} << "}";
}

// Every floor up to topology as freshly loaded, on an empty simulated machine.
inline void ResetTopologyFloor() {
  ResetSimulatedMachine();
  RestoreFirmwareLoadState();
  RestoreTopologyLoadState();
}

class TopologyTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTopologyFloor(); }
};

}  // namespace topology_test
