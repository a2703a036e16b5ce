// Device path to text, in the UEFI short text form.
#pragma once

#include "include/efi_device_path.h"

// Returns a new pool string of 16-bit characters, owned by the caller and
// released with FreePool, or null: for a null path, a node whose Length is
// below 4, or a failed allocation (everything allocated is then released).
CHAR16* DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL* path);
