/*
 * Wraps variable reads and protocol lookup on the recorded firmware tables.
 */
#include "firmware/services.h"

#include "firmware/firmware_tables.h"
#include "firmware/memory.h"
#include "include/efi_status.h"

EFI_STATUS ReadVariable(const CHAR16* name, const EFI_GUID& vendorGuid, VOID* buffer, UINTN size) {
  ZeroBytes(buffer, size);
  // GetVariable reads the capacity from here and writes the actual size back, so it gets a local
  // copy.
  UINTN dataSize = size;
  return gFirmware.RuntimeServices->GetVariable(
      const_cast<CHAR16*>(name), const_cast<EFI_GUID*>(&vendorGuid), nullptr, &dataSize, buffer);
}

VOID* LocateProtocolInterface(const EFI_GUID& protocol) {
  VOID* interface = nullptr;
  EFI_STATUS status =
      gFirmware.BootServices->LocateProtocol(const_cast<EFI_GUID*>(&protocol), nullptr, &interface);
  // A warning status also yields null, unlike an EFI_ERROR test.
  return status == EFI_SUCCESS ? interface : nullptr;
}
