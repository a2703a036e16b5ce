#include "driver/driver_state.h"

#include "driver/pch_root_ports.h"

namespace {

constexpr DriverState DriverAtLoad() {
  DriverState state = {};
  state.RootHpcCount = 0;
  state.PchGeneration = kPchGenerationUnknown;
  state.HobList = nullptr;
  for (UINTN row = 0; row < kIntegratedRootPortCount; ++row) {
    state.IntegratedRootPortTable[row] = kIntegratedRootPortTableAtLoad[row];
  }
  state.IntegratedTableOverridden = false;
  return state;
}

constexpr DriverState kDriverAtLoad = DriverAtLoad();

}  // namespace

DriverState gDriver = kDriverAtLoad;

void RestoreDriverLoadState() { gDriver = kDriverAtLoad; }
