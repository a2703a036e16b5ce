// Restores all of the driver's static data to its load-time values, as loading
// the image afresh would. The host build calls it before every simulated boot.
#pragma once

void RestoreLoadTimeState();
