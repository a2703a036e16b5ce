// What a read bound is made of: the functions of one root bridge's simulated
// configuration space by what the bridge search and the census read of them.
#pragma once

#include <cstdint>

struct ConfigSpaceCounts {
  uint64_t answeringDevices = 0;      // D: device slots whose function 0 answers
  uint64_t answeringFunctions = 0;    // F: functions of those devices that answer
  uint64_t bridgeClassFunctions = 0;  // F6: those among them of the bridge base class
  uint64_t bridges = 0;               // B: those among them PCI-to-PCI bridges
};

// Counts from the functions present, in the order they are kept (root bridge,
// bus, device, function), so that its cost follows the functions laid and
// not the 8,192 device slots.
ConfigSpaceCounts CountConfigSpace(uint8_t rootBridge);
