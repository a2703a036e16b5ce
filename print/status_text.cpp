#include "print/status_text.h"

#include "include/efi_status.h"

namespace print_engine {
namespace {

// The names back to back, each ended by its zero: the warnings 0 to 5, then
// the errors 1 to 33. One string instead of a table of pointers keeps the
// image free of forty pointers and their relocations.
constexpr CHAR8 kStatusNames[] =
    "Success\0"
    "Warning Unknown Glyph\0"
    "Warning Delete Failure\0"
    "Warning Write Failure\0"
    "Warning Buffer Too Small\0"
    "Warning Stale Data\0"
    "Load Error\0"
    "Invalid Parameter\0"
    "Unsupported\0"
    "Bad Buffer Size\0"
    "Buffer Too Small\0"
    "Not Ready\0"
    "Device Error\0"
    "Write Protected\0"
    "Out of Resources\0"
    "Volume Corrupt\0"
    "Volume Full\0"
    "No Media\0"
    "Media changed\0"
    "Not Found\0"
    "Access Denied\0"
    "No Response\0"
    "No mapping\0"
    "Time out\0"
    "Not started\0"
    "Already started\0"
    "Aborted\0"
    "ICMP Error\0"
    "TFTP Error\0"
    "Protocol Error\0"
    "Incompatible Version\0"
    "Security Violation\0"
    "CRC Error\0"
    "End of Media\0"
    "Reserved (29)\0"
    "Reserved (30)\0"
    "End of File\0"
    "Invalid Language\0"
    "Compromised Data";

constexpr UINTN CountNames(const CHAR8* names, UINTN size) {
  UINTN count = 0;
  for (UINTN i = 0; i < size; ++i) count += names[i] == 0 ? 1 : 0;
  return count;
}
static_assert(CountNames(kStatusNames, sizeof(kStatusNames)) ==
                  kStatusWarningCount + kStatusErrorCount - 1,
              "one name per warning and per error from 1");

// The name at position index of kStatusNames.
const CHAR8* NameAt(UINTN index) {
  const CHAR8* name = kStatusNames;
  for (; index > 0; --index) {
    while (*name != 0) ++name;
    ++name;
  }
  return name;
}

}  // namespace

const CHAR8* StatusText(EFI_STATUS status) {
  if (EFI_ERROR(status)) {
    const UINT64 code = status & ~kEfiErrorBit;
    return (code >= 1 && code < kStatusErrorCount) ? NameAt(kStatusWarningCount + code - 1)
                                                   : nullptr;
  }
  return status < kStatusWarningCount ? NameAt(status) : nullptr;
}

}  // namespace print_engine
