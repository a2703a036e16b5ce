// The boot as a picture: a plain SVG (no script) of each root bridge's tree
// with every bridge's bus range, every hot-plug port's reserve as bars beside
// the need of a device plugged there (green where it fits, red where it
// misses), and the use of each aperture.
#pragma once

#include <string>

#include "sim/boot/boot.h"

std::string SvgReport(const std::string& platformName, const BootReport& report);
