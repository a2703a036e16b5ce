// The search for a config block inside a policy's config-block table, with
// the bounded reads of a found block's fields.
#pragma once

#include "include/uefi_base.h"

// Stores the address of the first header byte of the block named guid and
// returns EFI_SUCCESS, or returns EFI_NOT_FOUND and stores nothing. Only a
// block whose whole 24-byte header lies inside the table's TableLength is
// examined; the walk ends at the first header that does not, and after
// BlockCount blocks (so a BlockLength of 0 cannot make it run on).
EFI_STATUS FindConfigBlock(const VOID* table, const EFI_GUID& guid, const UINT8** block);

// True when the width bytes at offset (counted from the block's first header
// byte) lie inside both the block's BlockLength and the table's TableLength.
// block is one that FindConfigBlock found in table.
bool ConfigBlockHolds(const VOID* table, const UINT8* block, UINTN offset, UINTN width);

// The byte at offset of a block, or 0 when ConfigBlockHolds says it is not
// there: a switch a short block does not carry reads as off.
UINT8 ReadConfigBlockByte(const VOID* table, const UINT8* block, UINTN offset);
