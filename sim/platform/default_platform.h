// The built-in platform that `hpcpad simulate` boots when no file is given.
#pragma once

#include "sim/platform/platform.h"

// A generation-4 board: PCH root ports with setup amounts (one of them holding
// a chain of two switches), a hot-plug SA root port, two integrated root ports
// with their padding override switched on, and a second root bridge with a
// hot-plug port behind a switch. examples/default.json holds the same platform.
PlatformSpec DefaultPlatform();
