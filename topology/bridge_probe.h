// The probe that both the bridge search and the switch census make at every
// function of a bus, and the walk over a bus that skips absent devices.
#pragma once

#include "include/hpc_types.h"
#include "topology/config_access.h"

enum class FunctionProbe : UINT8 {
  Absent,  // Device ID 0xFFFF: no function answers here
  Other,   // answers, but is not a PCI-to-PCI bridge
  Bridge,  // base class 0x06, sub-class 0x04
};

inline constexpr UINT32 kDevicesPerBus = 32;
inline constexpr UINT32 kFunctionsPerDevice = 8;
inline constexpr UINT32 kBusesPerRootBridge = 256;

// Reads the Device ID and, for a function that answers, the class code. The
// Vendor ID is not read: the Device ID is the presence test.
FunctionProbe ProbeFunction(ConfigAddress function);

// Calls visit(device, function, address) for every PCI-to-PCI bridge on the
// bus, in device then function order, until visit returns true. A device whose
// function 0 does not answer is skipped whole; the multi-function bit is not
// consulted, so every other device is probed at all eight functions. Returns
// whether visit stopped the walk.
template <typename Visit>
bool ForEachBridgeOnBus(RootBridge rootBridge, UINT8 bus, Visit&& visit) {
  for (UINT32 device = 0; device < kDevicesPerBus; ++device) {
    for (UINT32 function = 0; function < kFunctionsPerDevice; ++function) {
      ConfigAddress address = FunctionConfigAddress(rootBridge, bus, static_cast<UINT8>(device),
                                                    static_cast<UINT8>(function));
      FunctionProbe probe = ProbeFunction(address);
      if (probe == FunctionProbe::Absent && function == 0) break;
      if (probe != FunctionProbe::Bridge) continue;
      if (visit(static_cast<UINT8>(device), static_cast<UINT8>(function), address)) return true;
    }
  }
  return false;
}
