// The chipset generation and the location of PCH root ports.
#pragma once

#include "include/uefi_base.h"

inline constexpr UINT8 kPchGenerationUnknown = 0xFF;

// 3, 4 or 5, or kPchGenerationUnknown for an unrecognised chipset (which is
// read again on the next call).
UINT8 ReadPchGeneration();

// Stores the PCI device and function of PCH root port index and returns
// EFI_SUCCESS, or EFI_INVALID_PARAMETER with neither touched.
EFI_STATUS ResolvePchRootPort(UINTN index, UINTN* device, UINTN* function);
