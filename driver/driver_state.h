// The driver folder's static data in one record with load-time initial values.
#pragma once

#include "include/efi_pci_hot_plug_init.h"
#include "include/platform_layouts.h"
#include "include/uefi_base.h"

// Room in the root controller list. The three sources fill at most 24 PCH, 4
// SA and 4 integrated root ports, one per switch they carry, so registering
// a port needs no bound check.
inline constexpr UINTN kRootHpcTableEntries = 41;
inline constexpr UINTN kRootHpcSourcePorts =
    kPchSetupRootPortHotPlugCount + kSaHotPlugSwitchCount + kIntegratedRootPortCount;
static_assert(kRootHpcTableEntries >= kRootHpcSourcePorts,
              "the root controller list holds every port the sources can supply");

struct DriverState {
  // The root controller list, filled once during the entry point.
  EFI_HPC_LOCATION RootHpcTable[kRootHpcTableEntries];
  UINTN RootHpcCount;
};

extern DriverState gDriver;

// Restores the folder's data to its load-time values.
void RestoreDriverLoadState();
