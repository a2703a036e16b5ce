/*
 * Resets simulated firmware and hardware, then restores the driver's load-time state.
 */
#include "sim/session.h"

#include "driver/load_state.h"
#include "sim/firmware.h"
#include "sim/hardware.h"

void ResetSimulation() {
  Firmware().Reset();
  Hardware().Reset();
  RestoreLoadTimeState();
}
