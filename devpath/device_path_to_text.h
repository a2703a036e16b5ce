// Device path to text, in the UEFI short text form.
#pragma once

#include "include/efi_device_path.h"

// Returns a new pool string of 16-bit characters, owned by the caller and
// released with FreePool, or null: for a null path, a node whose Length is
// below 4, a path of more than 1024 nodes before its End Entire node, or a
// failed allocation (everything allocated is then released). A path of its
// End Entire node alone gives an empty string. Nodes shorter than the fixed
// part of their kind are shown by their generic text.
CHAR16* DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL* path);
