// The probes that the bridge search and the switch census make of a function:
// whether it answers and is a PCI-to-PCI bridge, and what kind of PCI Express
// port a bridge is; and the walk over a bus that skips absent devices.
#pragma once

#include "include/hpc_types.h"
#include "include/pci_registers.h"
#include "topology/config_access.h"

enum class FunctionProbe : UINT8 {
  Absent,  // Device ID 0xFFFF: no function answers here
  Other,   // answers, but is not a PCI-to-PCI bridge
  Bridge,  // base class 0x06, sub-class 0x04
};

// What the bridge search makes of a bridge's Device/Port Type.
enum class PortKind : UINT8 {
  Endpoint,      // type 0: never the bridge above a bus
  UpstreamPort,  // type 5: the search goes on above the switch
  OtherPort,     // any other type, or a bridge without a PCI Express capability
};

// Reads the Device ID and, for a function that answers, the class code. The
// Vendor ID is not read: the Device ID is the presence test.
FunctionProbe ProbeFunction(ConfigAddress function);

// The port kind of a bridge, from its PCI Express Capabilities register. A
// bridge without a PCI Express capability is a conventional PCI-to-PCI
// bridge: it is the bridge above its secondary bus like any downstream port,
// and its header bytes are never taken as a port type.
PortKind ReadPortKind(RootBridge rootBridge, UINT8 bus, UINT8 device, UINT8 function);

// Calls visit(device, function, address) for every PCI-to-PCI bridge on the
// bus, in device then function order, until visit returns true. A device whose
// function 0 does not answer is skipped whole; the multi-function bit is not
// consulted, so every other device is probed at all eight functions. Returns
// whether visit stopped the walk.
template <typename Visit>
bool ForEachBridgeOnBus(RootBridge rootBridge, UINT8 bus, Visit&& visit) {
  for (UINT32 device = 0; device < pci::kDevicesPerBus; ++device) {
    for (UINT32 function = 0; function < pci::kFunctionsPerDevice; ++function) {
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
