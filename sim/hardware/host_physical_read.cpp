// The host build's physical reads: served by the simulated hardware, which
// records every access with its address and width.
#include "firmware/physical_read.h"
#include "sim/hardware/hardware.h"

UINT8 ReadPhysical8(UINT64 address) { return static_cast<UINT8>(Hardware().Read(address, 8)); }

UINT16 ReadPhysical16(UINT64 address) { return static_cast<UINT16>(Hardware().Read(address, 16)); }

UINT32 ReadPhysical32(UINT64 address) { return static_cast<UINT32>(Hardware().Read(address, 32)); }
