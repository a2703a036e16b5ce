// Which hand-off controller or integrated port a root port stands for.
#pragma once

#include "include/platform_layouts.h"
#include "include/uefi_base.h"

// Answer of the controller search when a port stands for no controller.
inline constexpr UINT8 kNoPortController = 0xFF;

// setup holds the "Setup" variable's bytes (its full size). Returns the
// controller index, 0 or 1 for kinds PchPort and SaPort, 0 to 3 for
// IntegratedPort, or kNoPortController when the port stands for none (also
// for any other kind, or without the hand-off HOB).
UINT8 FindPortController(const UINT8* setup, UINT8 portIndex, RootPortKind kind);
