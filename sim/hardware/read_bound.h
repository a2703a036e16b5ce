// The most physical reads one padding request, and one whole boot, may make
// on the simulated configuration space, as docs/robustness.md states them.
// The fuzz targets that ask for padding check every request and every boot
// against them, so that a search that reads more than it should fails them
// instead of passing as merely slow; tests/robustness keeps the figures the
// page states equal to what these compute.
//
// For the root bridge searched, with D the device slots whose function 0
// answers, F the functions of those devices that answer, F6 the functions
// among them whose base class is a bridge's and B the PCI-to-PCI bridges,
// one request reads at most
//
//   8,192 + 7 D + F + F6 + 54 B
//
// Once per request (the bridge search and the switch census share what they
// read): a Device ID for each of the 8,192 device slots at function 0, the
// Device IDs of functions 1-7 of a device that answers, and the base and
// sub-class of each function that answers; and per bridge its Secondary Bus
// Number, one capability walk of at most 51 loads, its port type and its
// slot. A boot of N padding requests reads at most 48 + N times that: the
// entry point reads the chipset's Device ID and a root-port function
// register for each of the 24 PCH root ports the setup can name.
#pragma once

#include <cstdint>

#include "include/pci_registers.h"
#include "include/platform_layouts.h"
#include "sim/hardware/config_space_counts.h"

inline constexpr uint64_t kDeviceSlotsPerSearch =
    uint64_t{pci::kBusesPerRootBridge} * pci::kDevicesPerBus;
// A capability walk: Status, Header Type, the list pointer and at most one
// load per entry the capability area holds.
inline constexpr uint64_t kCapabilityWalkReads = 3 + pci::kCapabilityListMaxEntries;
// Per bridge: Secondary Bus Number, the walk, the port type and the slot.
inline constexpr uint64_t kReadsPerBridge = 1 + kCapabilityWalkReads + 2;
// The entry point: per PCH root port the chipset's Device ID (read again
// while it is not recognised) and the root-port function register.
inline constexpr uint64_t kEntryPointReads = 2 * kPchSetupRootPortHotPlugCount;

inline uint64_t RequestReadBound(const ConfigSpaceCounts& c) {
  return kDeviceSlotsPerSearch + (pci::kFunctionsPerDevice - 1) * c.answeringDevices +
         c.answeringFunctions + c.bridgeClassFunctions + kReadsPerBridge * c.bridges;
}

// The larger of the two root bridges' bounds: the root bridge a request
// searches follows from its path text, not only from its key.
inline uint64_t RequestReadBound() {
  uint64_t zero = RequestReadBound(CountConfigSpace(0));
  uint64_t one = RequestReadBound(CountConfigSpace(1));
  return zero > one ? zero : one;
}

inline uint64_t BootReadBound(uint64_t requests, uint64_t requestBound) {
  return kEntryPointReads + requests * requestBound;
}
