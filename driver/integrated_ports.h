// The four integrated root ports: their built-in table, its rewrite from the
// hand-off data at start, and the lookup of a bus/device/function.
#pragma once

#include "include/uefi_base.h"

// Rewrites the integrated root-port table from its configuration HOB when the
// HOB's valid bit is set. Called once from the entry point.
void ApplyIntegratedPortOverride();

// Stores the row 0 to 3 of the integrated root port at bus/device/function
// and returns EFI_SUCCESS, or returns EFI_UNSUPPORTED with index untouched.
EFI_STATUS FindIntegratedRootPort(UINTN bus, UINTN device, UINTN function, UINTN* index);
