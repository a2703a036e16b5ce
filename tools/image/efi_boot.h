// Booting the real driver image instead of the linked-in core.
#pragma once

#include <string>

#include "sim/boot/boot.h"

// Loads the image at imagePath and fills options so that BootPlatform calls
// the image's entry point, with the simulated hardware mapped at its physical
// addresses before the entry runs. The image stays loaded for the rest of the
// process. Returns false with one line of explanation in error, naming the
// image as ShownArgument shows it.
bool PrepareImageBoot(const std::string& imagePath, BootOptions* options, std::string* error);
