// The dependency expression of the driver's firmware file: the protocols the
// DXE dispatcher must find installed before it starts the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/uefi_base.h"

// The protocols DriverEntry uses: the variable architectural protocol (it
// reads the setup variables) and the SA port policy protocol (it reads the
// SA root ports' hot-plug switches).
std::vector<EFI_GUID> DriverDependencies();

// Reads a --depex value: "TRUE" (any case) for no protocols, or GUIDs in
// registry form separated by commas. Returns false with one line in error on
// an empty list, an empty item or an item that is not a GUID.
bool ParseDependencyList(const std::string& text, std::vector<EFI_GUID>* protocols,
                         std::string* error);

// The expression requiring every protocol: PUSH, then PUSH and AND for each
// further one, then END. With no protocols it is TRUE END, always satisfied.
std::vector<uint8_t> EncodeDependencyExpression(const std::vector<EFI_GUID>& protocols);
