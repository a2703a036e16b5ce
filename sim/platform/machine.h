// The simulated machine without the driver: empties the simulated firmware
// and hardware for the next test or boot. Tests of one floor of the driver
// pair it with that floor's own load-state restore; a whole boot uses
// ResetSimulation, which also reloads the whole driver.
#pragma once

void ResetSimulatedMachine();
