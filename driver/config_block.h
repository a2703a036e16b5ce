// The search for a config block inside a policy's config-block table.
#pragma once

#include "include/uefi_base.h"

// Stores the address of the first header byte of the block named guid and
// returns EFI_SUCCESS, or returns EFI_NOT_FOUND and stores nothing. Never
// reads a block header that lies past the table's length.
EFI_STATUS FindConfigBlock(const VOID* table, const EFI_GUID& guid, const UINT8** block);
