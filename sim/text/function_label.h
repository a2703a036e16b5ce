// How every report and problem names a PCI function: "BB:DD.F" in upper-case
// hexadecimal, the form the simulator's problems, the text report, the
// notes, the picture and --plug share, so that a function named in one can
// be found in the others, and its name quoted with the same escapes
// everywhere.
#pragma once

#include <cstdint>
#include <string>

// "BB:DD.F", without the root bridge (the report's trees are per root
// bridge already).
std::string FunctionText(uint8_t bus, uint8_t device, uint8_t function);

// The function as a port given to --plug is named: FunctionText, with the
// root bridge as "0001:" before it when it is not root bridge 0.
std::string PortText(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function);

// How a problem or a note names a function: "root bridge 0, BB:DD.F", then
// its name as QuotedText gives it when it has one.
std::string FunctionLabel(uint8_t rootBridge, uint8_t bus, uint8_t device, uint8_t function,
                          const std::string& name);
