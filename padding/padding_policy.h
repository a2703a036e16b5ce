// Padding amounts of a root port on bus 0, from the setup variables and the
// two override sources.
#pragma once

#include "include/hpc_types.h"

// Overwrites the fields it finds values for; the others keep what the caller
// put there. The root-bridge bit of key is not consulted.
void ReadPaddingPolicy(HpcAddressKey key, UINT8& busCount, UINT16& memSizeMb, UINT8& memAlignBits,
                       UINT16& pmemSizeMb, UINT8& pmemAlignBits, UINT8& ioSizeKb);
