// Pool buffers the converter copies into: node copies and the growing text.
#pragma once

#include "include/uefi_base.h"

// Returns a new EfiBootServicesData pool buffer holding a copy of size bytes
// of source, or null when the allocation fails. Nothing is copied for size 0.
VOID* DuplicateToPool(UINTN size, const VOID* source);

// Returns a new zeroed buffer of newSize bytes holding the first
// min(oldSize, newSize) bytes of oldBuffer (when there is one), and releases
// oldBuffer. When the allocation fails it returns null and oldBuffer is left
// as it was, still owned by the caller.
VOID* ResizePool(UINTN oldSize, UINTN newSize, VOID* oldBuffer);
