// The image's entry point, called once by the firmware when it loads the driver.
#pragma once

#include "include/efi_system_table.h"

// Records the firmware tables, locates the HOB list, applies the integrated
// root-port override, builds the root controller list from "PchSetup", the
// SA port policy and the integrated-port hot-plug HOB (in that order), and
// installs EFI_PCI_HOT_PLUG_INIT_PROTOCOL on a new handle. Returns
// EFI_SUCCESS, or EFI_OUT_OF_RESOURCES at once when a pool allocation fails:
// the copies made so far stay listed and the protocol is not installed.
extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
