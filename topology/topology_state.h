// The topology folder's static data in one record with load-time initial values.
#pragma once

#include "include/uefi_base.h"
#include "topology/bridge_search_memo.h"
#include "topology/switch_census.h"

struct TopologyState {
  // The counted buses, taken in order from the first entry; all free at load.
  SwitchCensusEntry SwitchCensus[kSwitchCensusEntries];
  // The remainder of the last bus-number division behind a switch. Nothing
  // in the driver reads it: it would serve only a bus without hot-plug
  // ports, and the division gives such a bus nothing. Every division still
  // stores it, as the record of its last remainder the division is defined
  // with: the tests read it to tell which bus rule ran, and a rule for such
  // buses could take it up without changing the division.
  UINT32 CarriedBusRemainder;
  // What the bridge search and the census read in the current padding
  // request.
  BridgeSearchMemo BridgeSearch;
};

extern TopologyState gTopology;

// Restores the folder's data to its load-time values. Only the host build
// calls it, before every test and simulated boot: in the image, loading sets
// the values.
void RestoreTopologyLoadState();
