// Lays a function's Base Address Registers and a bridge's window registers
// so that they answer as hardware does: flag bits read-only, address bits
// below a BAR's size hardwired to zero, window addressing bits fixed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/platform/platform.h"

// What is wrong with the BARs of a function of this kind, or an empty text:
// a size that is not a power of two or outside its kind's range, an index
// past the header's registers (a 64-bit BAR takes two), two BARs in one
// register, prefetchable I/O.
std::string BarsProblem(const std::vector<BarSpec>& bars, PciKind kind);

// The register offset of BAR index.
uint16_t BarOffset(uint8_t index);

// Lays the BARs of node and, for a bridge, its window registers. BARs that
// BarsProblem refuses are not laid.
void LayBarsAndWindows(uint8_t rootBridge, uint8_t bus, const PciNodeSpec& node);

// The same for a function laid from its dumped configuration bytes: the
// BARs the description gives (the others read as unimplemented), and a
// bridge's window registers keep their dumped values and addressing bits.
void LayDumpedBarsAndWindows(uint8_t rootBridge, uint8_t bus, const PciNodeSpec& node);
