// The chipset generation and the location of PCH root ports.
#pragma once

#include "include/platform_layouts.h"
#include "include/uefi_base.h"

inline constexpr UINT8 kPchGenerationUnknown = 0xFF;

// One root-port controller of four PCH root ports: its PCI device, its port
// id in the private register window, and the index of its first port.
struct PchRootPortController {
  UINT8 Device;
  UINT8 PortId;
  UINT8 FirstPortIndex;
};

// PCH root port i belongs to row i / 4; the rows take the port ids in turn.
inline constexpr PchRootPortController PchRootPortControllerTable[kPchRootPortControllers] = {
    {0x1C, kFirstRootPortControllerPortId + 0, 0},  {0x1C, kFirstRootPortControllerPortId + 1, 4},
    {0x1D, kFirstRootPortControllerPortId + 2, 8},  {0x1D, kFirstRootPortControllerPortId + 3, 12},
    {0x1B, kFirstRootPortControllerPortId + 4, 16}, {0x1B, kFirstRootPortControllerPortId + 5, 20},
};

// 3, 4 or 5, or kPchGenerationUnknown for an unrecognised chipset (which is
// read again on the next call). A recognised generation is read once.
// Exported for the tests only: the driver asks for the generation through
// ResolvePchRootPort.
UINT8 ReadPchGeneration();

// Stores the PCI device and function of PCH root port index and returns
// EFI_SUCCESS, or EFI_INVALID_PARAMETER with neither touched when the
// chipset is unrecognised or index is not below its port count and 24.
// The function register is read anew on every call.
EFI_STATUS ResolvePchRootPort(UINTN index, UINTN* device, UINTN* function);
