// Facts of the platform file format that both its reader and its writer use.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kMaxFunction = 7;
// Levels of a PCI tree, the functions on a root bus the first: far more
// bridges stacked than any machine has, and a bound on the reader's recursion.
inline constexpr int kMaxPciDepth = 64;
// PCH root ports 0-23 have their PCI function in one of six chipset
// registers: port i in the 4-bit field i mod 4 of register i / 4, whose low
// three bits are the function.
inline constexpr size_t kPchRootPortCount = 24;
inline constexpr int kPortsPerFunctionRegister = 4;
inline constexpr int kFunctionFieldBits = 4;
inline constexpr uint32_t kFunctionFieldMask = 0xF;
