// GUIDs as text in their registry form, XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX:
// the first three fields as numbers, then the eight bytes in order.
#pragma once

#include <string>

#include "include/uefi_base.h"

// Reads text that is exactly the registry form, hexadecimal digits of either
// case. Returns false, leaving guid untouched, on anything else.
bool ParseGuidText(const std::string& text, EFI_GUID* guid);

// The registry form with upper-case digits.
std::string GuidText(const EFI_GUID& guid);
