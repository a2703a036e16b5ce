// The configuration space of a simulated machine after its boot, in the
// form lspci -xxxx writes and lspci -F reads back: for every function the
// bus enumerator found, a header line "domain:bus:device.function" and its
// 4096 bytes as 256 lines of 16. Root bridge 0 is domain 0000, root bridge 1
// domain 0001; bus numbers are those the enumerator set.
#pragma once

#include <iosfwd>

#include "sim/boot/boot.h"

// Writes the functions of report, in the order of its tree, reading their
// bytes from the simulated hardware (which the boot left in place).
void WriteConfigDump(const BootReport& report, std::ostream& out);
