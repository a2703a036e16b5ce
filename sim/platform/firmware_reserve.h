// What a real machine's firmware reserved behind a bridge, as its dumped
// configuration space shows it: the bus range and the three windows.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/platform/platform.h"

// Reads the reserve from a type 1 header. Returns false, leaving *reserve
// alone, when config is shorter than the header, is no PCI-to-PCI bridge or
// has no bus numbers (secondary 0).
bool ReadFirmwareReserve(const std::vector<uint8_t>& config, FirmwareReserve* reserve);
