// The topology folder's static data in one record with load-time initial values.
#pragma once

#include "include/uefi_base.h"
#include "topology/switch_census.h"

struct TopologyState {
  // The counted buses, taken in order from the first entry; all free at load.
  SwitchCensusEntry SwitchCensus[kSwitchCensusEntries];
  // The remainder of the last bus-number division behind a switch.
  UINT32 CarriedBusRemainder;
};

extern TopologyState gTopology;

// Restores the folder's data to its load-time values.
void RestoreTopologyLoadState();
