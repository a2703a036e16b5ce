// Lays the firmware side of a platform into the simulated firmware: the
// setup variables, the HOB list, the policy protocols, and the chipset's
// registers (its Device ID function and the private register window).
#pragma once

#include "sim/platform/platform.h"

void ApplyPlatformFirmware(const PlatformSpec& platform);

// A HOB list holding only the controller hand-off HOB, which starts at its
// byte 0: for the tools that ask the driver's rules about it.
std::vector<uint8_t> BuildControllerHandOffHob(const ControllerHandOffHobSpec& described);

// The chipset part alone: the chipset function's IDs (when present) and the
// root-port function register of every PCH root-port controller.
void LayChipset(const ChipsetSpec& chipset);
