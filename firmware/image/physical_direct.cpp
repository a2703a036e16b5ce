// Physical reads for the image: firmware runs identity-mapped, so a physical
// address is used as a pointer, through a volatile load of exactly the width.
#include "firmware/physical_read.h"

UINT8 ReadPhysical8(UINT64 address) { return *reinterpret_cast<volatile UINT8*>(address); }

UINT16 ReadPhysical16(UINT64 address) { return *reinterpret_cast<volatile UINT16*>(address); }

UINT32 ReadPhysical32(UINT64 address) { return *reinterpret_cast<volatile UINT32*>(address); }
