// The reserve of a hot-plug port behind a PCI Express switch: its share of the
// reserve of the nearest port above that has an answer.
#pragma once

#include "include/hpc_types.h"

// Copies the four divided quantities of the remembered answer for key and
// leaves them untouched when there is none. The division climbs through the
// answers of ports above; the padding requests, which own those answers,
// pass their lookup in.
using PaddingAnswerLookup = EFI_STATUS (*)(HpcAddressKey key, UINT8& busCount, UINT16& memSizeMb,
                                           UINT16& pmemSizeMb, UINT8& ioSizeKb);

// key names a hot-plug port whose bus is not 0. Sets ioSizeKb to 0 first, then
// fills the four values with the port's share of the answer of the port above
// its switch; every failure shows as a busCount of 0. A bus without a census
// entry of its own (no bridge on it, or no room left in the census) and a bus
// without hot-plug-capable ports give all four values 0.
void DividePaddingBehindSwitch(HpcAddressKey key, PaddingAnswerLookup lookupAnswer, UINT8& busCount,
                               UINT16& memSizeMb, UINT16& pmemSizeMb, UINT8& ioSizeKb);

// The share of a port without an answer of its own, busCount being 0: climbs
// to the nearest port above with an answer (at most 384 levels) and divides
// level by level back down to the port. Overwrites the four values with the
// port's share; leaves them untouched when the port's own level fails (it
// lies on bus 0, or its bus has no census entry). A climb that meets a bus it
// has climbed through searches it again, which the request's memo answers
// without a read. Exported only for tests, so
// that the descent's levels can be checked without the port's own division
// around them; the driver reaches it through DividePaddingBehindSwitch.
void DivideDownFromAncestor(HpcAddressKey key, PaddingAnswerLookup lookupAnswer, UINT8& busCount,
                            UINT16& memSizeMb, UINT16& pmemSizeMb, UINT8& ioSizeKb);
