#include "handoff/root_ports.h"

const RootPortTable kRootPorts = {
    {{1, 0}, {1, 1}, {1, 2}, {6, 0}},
    {0x1C, 0x1D, 0x1B},
    7,
};
