// The four integrated root ports: their built-in table, its rewrite from the
// hand-off data at start, and the lookup of a bus/device/function.
#pragma once

#include "include/platform_layouts.h"
#include "include/uefi_base.h"

// One row of IntegratedRootPortTable. Bus and Device never change; Function
// and Enabled may be rewritten once at start.
struct IntegratedRootPortRow {
  UINT8 Reserved;
  UINT8 Bus;
  UINT8 Device;
  UINT8 Function;
  UINT8 Enabled;
};
static_assert(sizeof(IntegratedRootPortRow) == 5, "an integrated root-port row is 5 bytes");

// The built-in table, which the entry lays into the hand-off state.
inline constexpr IntegratedRootPortRow kIntegratedRootPortTableAtLoad[kIntegratedRootPortCount] = {
    {0, 0, 7, 0, 1},
    {0, 0, 7, 1, 1},
    {0, 0, 7, 2, 0},
    {0, 0, 7, 3, 0},
};

// Lays the built-in integrated root-port table, then rewrites it from its
// configuration HOB when the HOB's valid bit is set and marks it overridden.
// A HOB too short to hold its function word and all four enable bytes is not
// applied. Called once from the entry point.
void ApplyIntegratedPortOverride();

// Stores the row 0 to 3 of the integrated root port at bus/device/function
// and returns EFI_SUCCESS, or returns EFI_UNSUPPORTED with index untouched.
// Without the override, rows match on the configuration HOB's function
// numbers; with no such HOB (or one too short for its function word) nothing
// matches.
EFI_STATUS FindIntegratedRootPort(UINTN bus, UINTN device, UINTN function, UINTN* index);

// Stores the device and function of integrated root port port (0 to 3) and
// returns EFI_SUCCESS, or returns EFI_NOT_FOUND with neither touched when the
// port has no location: its overridden row is not enabled, or (without the
// override) the configuration HOB is absent, too short for its function word,
// or does not enable the port.
EFI_STATUS LocateIntegratedRootPort(UINTN port, UINTN* device, UINTN* function);
