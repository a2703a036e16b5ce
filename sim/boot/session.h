// Starts every test and every simulated boot from a freshly loaded driver on
// empty simulated firmware and hardware.
#pragma once

void ResetSimulation();
