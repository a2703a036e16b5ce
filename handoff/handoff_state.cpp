/*
 * Builds the load-time record once, at compile time; gHandOff starts as a copy of it and is
 * restored from it.
 */
#include "handoff/handoff_state.h"

#include "handoff/pch_root_ports.h"

namespace {

constexpr HandOffState HandOffAtLoad() {
  HandOffState state = {};
  state.PchGeneration = kPchGenerationUnknown;
  state.HobList = nullptr;
  for (UINTN row = 0; row < kIntegratedRootPortCount; ++row) {
    state.IntegratedRootPortTable[row] = kIntegratedRootPortTableAtLoad[row];
  }
  state.IntegratedTableOverridden = false;
  return state;
}

constexpr HandOffState kHandOffAtLoad = HandOffAtLoad();

}  // namespace

HandOffState gHandOff = kHandOffAtLoad;

// This also drops the remembered HobList, so LocateHobList searches again.
void RestoreHandOffLoadState() { gHandOff = kHandOffAtLoad; }
