// The driver folder's static data in one record with load-time initial values.
#pragma once

#include "include/efi_pci_hot_plug_init.h"
#include "include/uefi_base.h"

// Room in the root controller list: the three sources fill at most 24 PCH, 4
// SA and 4 integrated root ports.
inline constexpr UINTN kRootHpcTableEntries = 41;

struct DriverState {
  // The root controller list, filled once during the entry point.
  EFI_HPC_LOCATION RootHpcTable[kRootHpcTableEntries];
  UINTN RootHpcCount;
};

extern DriverState gDriver;

// Restores the folder's data to its load-time values.
void RestoreDriverLoadState();
