// Lays the firmware side of a platform into the simulated firmware: the
// setup variables, the HOB list, the policy protocols, and the chipset's
// registers (its Device ID function and the private register window).
#pragma once

#include "sim/platform/platform.h"

void ApplyPlatformFirmware(const PlatformSpec& platform);
