// The names the engine's %r shows for status codes; the tool's reports name
// statuses by them too.
#pragma once

#include "include/uefi_base.h"

namespace print_engine {

inline constexpr UINTN kStatusWarningCount = 6;  // warnings 0 to 5
inline constexpr UINTN kStatusErrorCount = 34;   // errors 1 to 33; code 0 has no name

// The 8-bit name of status, or null when the code has none (the caller then
// shows the code in hexadecimal).
const CHAR8* StatusText(EFI_STATUS status);

}  // namespace print_engine
