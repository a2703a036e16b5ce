// The hand-off and chipset lookups' static data in one record with load-time
// initial values.
#pragma once

#include "handoff/integrated_ports.h"
#include "include/uefi_base.h"

struct HandOffState {
  // The chipset classification; kPchGenerationUnknown until recognised.
  UINT8 PchGeneration;
  // The HOB list from the configuration table, once found.
  const VOID* HobList;
  IntegratedRootPortRow IntegratedRootPortTable[kIntegratedRootPortCount];
  bool IntegratedTableOverridden;
};

extern HandOffState gHandOff;

// Restores the folder's data to its load-time values.
void RestoreHandOffLoadState();
