// The PI HOB list and the search for a GUID-extension HOB by name, with the
// bounded reads of a found HOB's fields.
#pragma once

#include "include/uefi_base.h"

// The address of the HOB list from the configuration table, remembered once
// found; null when the table has none (and then looked for again next time).
const VOID* LocateHobList();

// The first byte of the header of the first GUID-extension HOB named guid, or
// null. A HOB whose length is smaller than its 8-byte header ends the walk
// (nothing is found); a GUID-extension HOB shorter than its 24-byte header
// never matches. The walk also ends after kMaxHobsWalked HOBs without an end.
const UINT8* FindGuidHob(const EFI_GUID& guid);

// True when the width bytes at offset (counted from the HOB's first header
// byte) lie inside the HOB's HobLength.
bool HobHolds(const UINT8* hob, UINTN offset, UINTN width);

// The byte at offset of a HOB, or 0 when it lies past the HOB's HobLength:
// a switch or enable byte a short HOB does not carry reads as off.
UINT8 ReadHobByte(const UINT8* hob, UINTN offset);
