// Pool memory and byte copies, the only memory services the driver uses.
#pragma once

#include "include/uefi_base.h"

// Allocates size bytes of EfiBootServicesData pool. Returns null on any error
// status. The content is not cleared.
VOID* AllocateBuffer(UINTN size);

// Returns a pool buffer to the firmware; the status is not examined.
void FreeBuffer(VOID* buffer);

// Copies count bytes and returns destination. Copies forward in 8-byte words
// and then single bytes, unless the destination overlaps the source from
// above, in which case it copies backward byte by byte from the last byte.
VOID* CopyBytes(VOID* destination, const VOID* source, UINTN count);

// Sets count bytes to 0, 8-byte words first, and returns buffer.
VOID* ZeroBytes(VOID* buffer, UINTN count);
