// Reads of memory-mapped hardware at a physical address. Each is one load of
// exactly the width named. The image links the direct form; the host build
// links the simulated hardware's form, which records every access.
#pragma once

#include "include/uefi_base.h"

UINT8 ReadPhysical8(UINT64 address);
UINT16 ReadPhysical16(UINT64 address);
UINT32 ReadPhysical32(UINT64 address);
