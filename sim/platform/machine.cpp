/*
 * Clears the simulated firmware's state first, then the simulated hardware's.
 */
#include "sim/platform/machine.h"

#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"

void ResetSimulatedMachine() {
  Firmware().Reset();
  Hardware().Reset();
}
