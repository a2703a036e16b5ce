// The reserve of a hot-plug port behind a PCI Express switch: its share of the
// reserve of the nearest port above that has an answer.
#pragma once

#include "include/hpc_types.h"

// key names a hot-plug port whose bus is not 0. Sets ioSizeKb to 0 first, then
// fills the four values with the port's share; every failure shows as a
// busCount of 0.
void DividePaddingBehindSwitch(HpcAddressKey key, UINT8& busCount, UINT16& memSizeMb,
                               UINT16& pmemSizeMb, UINT8& ioSizeKb);
