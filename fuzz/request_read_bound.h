// The most physical reads one padding request may make on the simulated
// configuration space, as docs/robustness.md states it. The fuzz targets that
// ask for padding check every request against it, so that a search that
// reads more than it should fails them instead of passing as merely slow.
//
// For the root bridge searched, with D the device slots whose function 0
// answers, F the functions of those devices that answer, F6 the functions
// among them whose base class is a bridge's and B the PCI-to-PCI bridges:
//
//   16,384 + 14 D + 2 F + 2 F6 + 105 B
//
// Twice (once for the bridge search, once for the switch census) a Device ID
// read for each of the 8,192 device slots at function 0, the Device IDs of
// functions 1-7 of a device that answers, and the base and sub-class of each
// function that answers; once each bridge's Secondary Bus Number; and twice
// per bridge a capability walk of at most 51 loads and the register found by
// it (the port type for the search, the slot for the census).
#pragma once

#include <cstdint>

#include "include/pci_registers.h"
#include "sim/hardware/hardware.h"

struct ConfigSpaceCounts {
  uint64_t answeringDevices = 0;      // D
  uint64_t answeringFunctions = 0;    // F
  uint64_t bridgeClassFunctions = 0;  // F6
  uint64_t bridges = 0;               // B
};

inline ConfigSpaceCounts CountConfigSpace(uint8_t rootBridge) {
  const SimHardware& hw = Hardware();
  ConfigSpaceCounts counts;
  for (uint32_t bus = 0; bus < pci::kBusesPerRootBridge; ++bus) {
    for (uint8_t device = 0; device < pci::kDevicesPerBus; ++device) {
      auto answers = [&](uint8_t function) {
        return hw.PeekConfig16(rootBridge, static_cast<uint8_t>(bus), device, function,
                               pci::kDeviceId) != pci::kAbsentDeviceId;
      };
      if (!answers(0)) continue;
      ++counts.answeringDevices;
      for (uint8_t function = 0; function < pci::kFunctionsPerDevice; ++function) {
        if (!answers(function)) continue;
        ++counts.answeringFunctions;
        if (hw.PeekConfig8(rootBridge, static_cast<uint8_t>(bus), device, function,
                           pci::kBaseClass) != pci::kBridgeBaseClass) {
          continue;
        }
        ++counts.bridgeClassFunctions;
        if (hw.PeekConfig8(rootBridge, static_cast<uint8_t>(bus), device, function,
                           pci::kSubClass) == pci::kPciToPciSubClass) {
          ++counts.bridges;
        }
      }
    }
  }
  return counts;
}

inline constexpr uint64_t kDeviceSlotsPerSearch =
    uint64_t{pci::kBusesPerRootBridge} * pci::kDevicesPerBus;
// A capability walk: Status, Header Type, the list pointer and at most one
// load per entry the capability area holds; then the register it leads to.
inline constexpr uint64_t kCapabilityReadsPerBridge = 3 + pci::kCapabilityListMaxEntries + 1;

inline uint64_t RequestReadBound(const ConfigSpaceCounts& c) {
  const uint64_t probes = kDeviceSlotsPerSearch +
                          (pci::kFunctionsPerDevice - 1) * c.answeringDevices +
                          c.answeringFunctions + c.bridgeClassFunctions;
  return 2 * probes + c.bridges * (1 + 2 * kCapabilityReadsPerBridge);
}

// The larger of the two root bridges' bounds: the root bridge a request
// searches follows from its path text, not only from its key.
inline uint64_t RequestReadBound() {
  uint64_t zero = RequestReadBound(CountConfigSpace(0));
  uint64_t one = RequestReadBound(CountConfigSpace(1));
  return zero > one ? zero : one;
}
