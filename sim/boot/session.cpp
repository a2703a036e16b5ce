/*
 * Resets the simulated machine, then restores the driver's state as at load.
 */
#include "sim/boot/session.h"

#include "driver/load_state.h"
#include "sim/platform/machine.h"

void ResetSimulation() {
  ResetSimulatedMachine();
  RestoreLoadTimeState();
}
