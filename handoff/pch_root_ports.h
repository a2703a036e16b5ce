// The chipset generation and the location of PCH root ports.
#pragma once

#include "include/platform_layouts.h"
#include "include/uefi_base.h"

inline constexpr UINT8 kPchGenerationUnknown = 0xFF;

// 3, 4 or 5, or kPchGenerationUnknown for an unrecognised chipset (which is
// read again on the next call). A recognised generation is read once.
// Exported for the tests only: the driver asks for the generation through
// ResolvePchRootPort.
UINT8 ReadPchGeneration();

// PCH root port i's function is in the register of controller i / 4, whose
// port ids follow one another from the first; its device is the root-port
// table's (root_ports.h).
//
// Stores the PCI device and function of PCH root port index and returns
// EFI_SUCCESS, or EFI_INVALID_PARAMETER with neither touched when the
// chipset is unrecognised or index is not below its port count and 24.
// The function register is read anew on every call.
EFI_STATUS ResolvePchRootPort(UINTN index, UINTN* device, UINTN* function);
