// Notes that explain a report: why the root controller list is empty or
// short, and where the reserves below a port add up to more than its own.
// They are explanations, not problems: a boot with notes and no problems
// went as the driver's rules say.
#pragma once

#include <string>
#include <vector>

#include "sim/boot/boot.h"
#include "sim/platform/platform.h"

// One line per note, in a fixed order: the setup variables too large to
// read, the chipset's part in listing PCH root ports, why an empty list is
// empty, then each padded bridge whose range or whose ports' reserves exceed
// its own reserve, depth first. Names are quoted with their escapes.
std::vector<std::string> ReportNotes(const PlatformSpec& platform, const BootReport& report);
