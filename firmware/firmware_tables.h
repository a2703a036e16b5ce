// The firmware tables handed to the driver's entry point, recorded once and
// used for every later service call.
#pragma once

#include "include/efi_system_table.h"

struct FirmwareState {
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_BOOT_SERVICES* BootServices;
  EFI_RUNTIME_SERVICES* RuntimeServices;
};

extern FirmwareState gFirmware;

// Records the system table and its two service tables.
void RecordSystemTable(EFI_SYSTEM_TABLE* systemTable);

// Puts the recorded tables back to their load-time value (none recorded).
void RestoreFirmwareLoadState();
