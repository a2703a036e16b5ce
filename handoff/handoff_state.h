// The hand-off and chipset lookups' static data in one record, all zero when
// the image is loaded (so it takes no file space) and filled at entry.
#pragma once

#include "handoff/integrated_ports.h"
#include "include/uefi_base.h"

struct HandOffState {
  // The chipset classification once recognised; 0 before.
  UINT8 PchGeneration;
  // The HOB list from the configuration table, once found.
  const VOID* HobList;
  // Laid by ApplyIntegratedPortOverride at entry.
  IntegratedRootPortRow IntegratedRootPortTable[kIntegratedRootPortCount];
  bool IntegratedTableOverridden;
};

extern HandOffState gHandOff;

// Restores the folder's data to its load-time values: all zero.
void RestoreHandOffLoadState();
