/*
 * Chains the per-folder resets into one call; another folder with static data needs its reset
 * added here.
 */
#include "driver/load_state.h"

#include "driver/driver_state.h"
#include "firmware/firmware_tables.h"
#include "handoff/handoff_state.h"
#include "padding/padding_state.h"
#include "topology/topology_state.h"

void RestoreLoadTimeState() {
  RestoreFirmwareLoadState();
  RestoreHandOffLoadState();
  RestoreDriverLoadState();
  RestorePaddingLoadState();
  RestoreTopologyLoadState();
}
