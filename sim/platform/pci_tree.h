// Lays a platform's PCI tree into the simulated configuration space through
// the function builder: every function's header, its PCI Express capability,
// Link and Slot Capabilities.
// Bus numbers are not part of the description: the functions on bus 0 are
// laid at once, and those below a bridge appear (LayPciBus) when the bus
// enumerator gives the bridge its secondary bus, as routing through a real
// bridge only starts then.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/platform/pci_function.h"
#include "sim/platform/platform.h"

// Whether a node of this kind is laid as a PCI-to-PCI bridge.
bool IsBridgeKind(PciKind kind);

// Lays the functions of nodes (not their children) on one bus. A device with
// more than one function in the list gets the multi-function bit.
void LayPciBus(uint8_t rootBridge, uint8_t bus, const std::vector<PciNodeSpec>& nodes);

// Lays bus 0 of both root bridges from the platform's description.
void LayPciTree(const PlatformSpec& platform);
