/*
 * Sizes one root bridge's simulated configuration space by filtering each function present through
 * successively narrower tests. A function counts only if function 0 of its device answers, and
 * bridges are tallied from its class bytes.
 */
#include "sim/hardware/config_space_counts.h"

#include "include/pci_registers.h"
#include "sim/hardware/hardware.h"

namespace {

uint16_t Word(const SimHardware::ConfigSpace& space, uint16_t offset) {
  return static_cast<uint16_t>(space[offset] | space[offset + 1] << 8);
}

bool Answers(const SimHardware::ConfigSpace& space) {
  return Word(space, pci::kDeviceId) != pci::kAbsentDeviceId;
}

}  // namespace

ConfigSpaceCounts CountConfigSpace(uint8_t rootBridge) {
  const SimHardware& hw = Hardware();
  ConfigSpaceCounts counts;
  const uint32_t first = SimHardware::FunctionId(rootBridge, 0, 0, 0);
  const uint32_t end =
      first + pci::kBusesPerRootBridge * pci::kDevicesPerBus * pci::kFunctionsPerDevice;
  const auto& functions = hw.Functions();
  // The map is ordered by id, so one root bridge is a contiguous run.
  for (auto it = functions.lower_bound(first); it != functions.end() && it->first < end; ++it) {
    // A device whose function 0 does not answer is passed whole.
    auto zero = functions.find(it->first & ~uint32_t{pci::kFunctionsPerDevice - 1});
    // Clearing the function bits finds function 0: id 0x0803 looks up 0x0800.
    if (zero == functions.end() || !Answers(zero->second)) continue;
    // True only at function 0 itself, so each device counts once.
    if (zero == it) ++counts.answeringDevices;
    if (!Answers(it->second)) continue;
    ++counts.answeringFunctions;
    if (it->second[pci::kBaseClass] != pci::kBridgeBaseClass) continue;
    ++counts.bridgeClassFunctions;
    if (it->second[pci::kSubClass] == pci::kPciToPciSubClass) ++counts.bridges;
  }
  return counts;
}
