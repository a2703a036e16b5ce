// Thin wrappers over the firmware services that several parts of the driver
// call the same way.
#pragma once

#include "include/uefi_base.h"

// Reads a variable into buffer, which is cleared first so that bytes beyond a
// shorter variable read as 0. Returns GetVariable's status; on any error the
// buffer's content is not to be used.
EFI_STATUS ReadVariable(const CHAR16* name, const EFI_GUID& vendorGuid, VOID* buffer, UINTN size);

// Returns the interface of the first instance of a protocol, or null.
VOID* LocateProtocolInterface(const EFI_GUID& protocol);
