#include "print/status_text.h"

#include "include/efi_status.h"

const StatusTextTable kStatusTextTable = {
    {
        "Success",
        "Warning Unknown Glyph",
        "Warning Delete Failure",
        "Warning Write Failure",
        "Warning Buffer Too Small",
        "Warning Stale Data",
    },
    {
        nullptr,
        "Load Error",
        "Invalid Parameter",
        "Unsupported",
        "Bad Buffer Size",
        "Buffer Too Small",
        "Not Ready",
        "Device Error",
        "Write Protected",
        "Out of Resources",
        "Volume Corrupt",
        "Volume Full",
        "No Media",
        "Media changed",
        "Not Found",
        "Access Denied",
        "No Response",
        "No mapping",
        "Time out",
        "Not started",
        "Already started",
        "Aborted",
        "ICMP Error",
        "TFTP Error",
        "Protocol Error",
        "Incompatible Version",
        "Security Violation",
        "CRC Error",
        "End of Media",
        "Reserved (29)",
        "Reserved (30)",
        "End of File",
        "Invalid Language",
        "Compromised Data",
    },
};

const CHAR8* StatusText(EFI_STATUS status) {
  if (EFI_ERROR(status)) {
    const UINT64 code = status & ~kEfiErrorBit;
    return (code >= 1 && code < kStatusErrorCount) ? kStatusTextTable.Errors[code] : nullptr;
  }
  return status < kStatusWarningCount ? kStatusTextTable.Warnings[status] : nullptr;
}
