// The probes that the bridge search and the switch census make of a function:
// whether it answers and is a PCI-to-PCI bridge, and what kind of PCI Express
// port a bridge is.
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

// The port kind of a bridge, from the PCI Express Capabilities register of
// the capability at the offset given (FindPciExpressCapability's answer). A
// bridge without a PCI Express capability (0) is a conventional PCI-to-PCI
// bridge: it is the bridge above its secondary bus like any downstream port,
// and its header bytes are never taken as a port type.
PortKind ReadPortKind(ConfigAddress function, UINT8 capability);
