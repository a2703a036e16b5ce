/*
 * Keeps the firmware's table pointers in one global. They start null, so RecordSystemTable must
 * run before any service is called through them.
 */
#include "firmware/firmware_tables.h"

namespace {
constexpr FirmwareState kFirmwareAtLoad = {nullptr, nullptr, nullptr};
}  // namespace

FirmwareState gFirmware = kFirmwareAtLoad;

void RecordSystemTable(EFI_SYSTEM_TABLE* systemTable) {
  gFirmware.SystemTable = systemTable;
  gFirmware.BootServices = systemTable->BootServices;
  gFirmware.RuntimeServices = systemTable->RuntimeServices;
}

void RestoreFirmwareLoadState() { gFirmware = kFirmwareAtLoad; }
