// The hot-add of a device after the boot, as an operating system does it:
// the device appears below a hot-plug port, gets bus numbers from the
// port's range and its BARs, sized by writing all ones, are placed in the
// port's existing windows. Nothing that the boot assigned moves.
#pragma once

#include <string>
#include <vector>

#include "sim/boot/boot.h"

struct PlugRequest {
  BootNodeReport* port = nullptr;  // a bridge of the report with nothing below it
  std::string deviceName;
  std::vector<PciNodeSpec> functions;  // on the bus below the port
};

// Hot-adds the device, appends its verdict to report.plugs, and adds its
// functions below the port in the report (marked plugged). What fits is
// programmed; a kind of resource that misses stays unassigned.
//
// Bus numbers needed: one for the bus below the port, plus one per bridge
// in the device. Bridges past the port's range stay unnumbered, and the
// BARs below them are taken from the description to give the whole need.
void HotAddDevice(BootReport& report, const PlugRequest& plug);

// The number of bridges in the tree of nodes.
size_t CountBridgesOf(const std::vector<PciNodeSpec>& nodes);
