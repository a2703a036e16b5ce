// The image's entry point, called once by the firmware when it loads the driver.
#pragma once

#include "include/efi_system_table.h"

// Records the firmware tables, builds the root controller list and installs
// EFI_PCI_HOT_PLUG_INIT_PROTOCOL. Returns EFI_SUCCESS, or EFI_OUT_OF_RESOURCES
// when a pool allocation fails (the protocol is then not installed).
extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
