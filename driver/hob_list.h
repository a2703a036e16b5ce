// The PI HOB list and the search for a GUID-extension HOB by name.
#pragma once

#include "include/uefi_base.h"

// The address of the HOB list from the configuration table, remembered once
// found; null when the table has none (and then looked for again next time).
const VOID* LocateHobList();

// The first byte of the header of the first GUID-extension HOB named guid, or
// null. A HOB whose length is smaller than its header ends the walk.
const UINT8* FindGuidHob(const EFI_GUID& guid);
