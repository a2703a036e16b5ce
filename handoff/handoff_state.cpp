/*
 * Holds the shared hand-off record; resetting it makes LocateHobList search again.
 */
#include "handoff/handoff_state.h"

HandOffState gHandOff;

void RestoreHandOffLoadState() { gHandOff = HandOffState{}; }
