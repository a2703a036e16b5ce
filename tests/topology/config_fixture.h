// Lays PCI-to-PCI bridges into the simulated configuration space register by
// register, so that each test shows the hierarchy it runs on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/hardware/hardware.h"
#include "sim/platform/machine.h"
#include "firmware/firmware_tables.h"
#include "topology/topology_state.h"

namespace topology_test {

// PCI Express Device/Port Type values.
constexpr uint8_t kEndpoint = 0;
constexpr uint8_t kRootPort = 4;
constexpr uint8_t kUpstreamPort = 5;
constexpr uint8_t kDownstreamPort = 6;

constexpr uint8_t kCapabilityOffset = 0x40;

struct Function {
  uint8_t rootBridge;
  uint8_t bus;
  uint8_t device;
  uint8_t function;
};

// A function that answers and carries the class code given; nothing else set.
inline void AddFunction(const Function& f, uint8_t baseClass, uint8_t subClass) {
  SimHardware& hw = Hardware();
  hw.WriteConfig16(f.rootBridge, f.bus, f.device, f.function, 0x00, 0x8086);
  hw.WriteConfig16(f.rootBridge, f.bus, f.device, f.function, 0x02, 0x1234);
  hw.WriteConfig8(f.rootBridge, f.bus, f.device, f.function, 0x0A, subClass);
  hw.WriteConfig8(f.rootBridge, f.bus, f.device, f.function, 0x0B, baseClass);
}

// A PCI-to-PCI bridge with a type 1 header and no capability list. A bridge
// at a function other than 0 gets a plain function 0 when it has none, since
// a device whose function 0 does not answer is skipped whole.
inline void AddConventionalBridge(const Function& f, uint8_t secondaryBus) {
  if (f.function != 0 && !Hardware().HasFunction(f.rootBridge, f.bus, f.device, 0)) {
    AddFunction({f.rootBridge, f.bus, f.device, 0}, 0x08, 0x80);
  }
  AddFunction(f, 0x06, 0x04);
  SimHardware& hw = Hardware();
  hw.WriteConfig8(f.rootBridge, f.bus, f.device, f.function, 0x0E, 0x01);
  hw.WriteConfig8(f.rootBridge, f.bus, f.device, f.function, 0x19, secondaryBus);
}

// A PCI Express bridge: the capability list holds only the PCI Express
// capability at 0x40, with the port type and the slot's Hot-Plug Capable bit.
inline void AddBridge(const Function& f, uint8_t portType, uint8_t secondaryBus,
                      bool hotPlug = false) {
  AddConventionalBridge(f, secondaryBus);
  SimHardware& hw = Hardware();
  hw.WriteConfig8(f.rootBridge, f.bus, f.device, f.function, 0x06, 0x10);
  hw.WriteConfig8(f.rootBridge, f.bus, f.device, f.function, 0x34, kCapabilityOffset);
  hw.WriteConfig16(f.rootBridge, f.bus, f.device, f.function, kCapabilityOffset, 0x0010);
  hw.WriteConfig8(f.rootBridge, f.bus, f.device, f.function, kCapabilityOffset + 0x02,
                  static_cast<uint8_t>((portType << 4) | 0x02));
  hw.WriteConfig16(f.rootBridge, f.bus, f.device, f.function, kCapabilityOffset + 0x14,
                   hotPlug ? 0x0060 : 0x0020);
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
