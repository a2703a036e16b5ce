// The root-port table with one row changed: SA port 3 at 00:05.0 instead of
// 00:06.0. Linked into this test program in place of handoff/root_port_table.cpp,
// so the driver, the board import and the advice all read this one.
#include "handoff/root_ports.h"

const RootPortTable kRootPorts = {
    {{1, 0}, {1, 1}, {1, 2}, {5, 0}},
    {0x1C, 0x1D, 0x1B},
    7,
};
