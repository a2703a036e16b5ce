/*
 * Defines the root controller list's storage and resets it by copying one constant record whose
 * fields are all zero.
 */
#include "driver/driver_state.h"

namespace {

constexpr DriverState DriverAtLoad() {
  DriverState state = {};
  state.RootHpcCount = 0;
  return state;
}

constexpr DriverState kDriverAtLoad = DriverAtLoad();

}  // namespace

DriverState gDriver = kDriverAtLoad;

void RestoreDriverLoadState() { gDriver = kDriverAtLoad; }
