// The driver folder's static data in one record with load-time initial values.
#pragma once

#include "driver/integrated_ports.h"
#include "include/efi_pci_hot_plug_init.h"
#include "include/uefi_base.h"

// Room in the root controller list. The three sources fill at most 32
// entries (24 PCH, 4 SA, 4 integrated ports).
inline constexpr UINTN kRootHpcTableEntries = 41;

struct DriverState {
  // The root controller list, filled once during the entry point.
  EFI_HPC_LOCATION RootHpcTable[kRootHpcTableEntries];
  UINTN RootHpcCount;
  // The chipset classification; kPchGenerationUnknown until recognised.
  UINT8 PchGeneration;
  // The HOB list from the configuration table, once found.
  const VOID* HobList;
  IntegratedRootPortRow IntegratedRootPortTable[kIntegratedRootPortCount];
  bool IntegratedTableOverridden;
};

extern DriverState gDriver;

// Restores the folder's data to its load-time values.
void RestoreDriverLoadState();
