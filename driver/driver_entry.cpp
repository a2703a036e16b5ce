// Start-up skeleton: replaced by the full entry point with the root controller list.
#include "driver/driver_entry.h"
#include "firmware/firmware_tables.h"
#include "include/efi_status.h"

extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE /*imageHandle*/, EFI_SYSTEM_TABLE* systemTable) {
  RecordSystemTable(systemTable);
  return EFI_SUCCESS;
}
