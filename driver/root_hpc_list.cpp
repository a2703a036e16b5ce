/*
 * Builds the root controller list one port at a time and serves it to the firmware. AddRootHpc
 * appends to the table in gDriver, and GetRootHpcList hands out that same table, so ports must be
 * registered before the list is requested.
 */
#include "driver/root_hpc_list.h"

#include "driver/driver_state.h"
#include "firmware/firmware_tables.h"
#include "firmware/memory.h"
#include "include/efi_status.h"

EFI_STATUS AddRootHpc(UINTN device, UINTN function) {
  UINT8* path = static_cast<UINT8*>(AllocateBuffer(kHpcDevicePathBytes));
  if (path == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyBytes(path, HpcDevicePathTemplate, kHpcDevicePathBytes);
  // Device 0x1C, function 4 turns the template's FF FF at offsets 16 and 17 into 04 1C.
  path[kHpcPathFunctionOffset] = static_cast<UINT8>(function);
  path[kHpcPathDeviceOffset] = static_cast<UINT8>(device);
  // The hot-plug bus is named by the root port's own path.
  EFI_HPC_LOCATION& entry = gDriver.RootHpcTable[gDriver.RootHpcCount];
  entry.HpcDevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path);
  entry.HpbDevicePath = entry.HpcDevicePath;
  // The count rises only after both path fields are set, and a failed allocation returns earlier,
  // so entries below the count are complete.
  ++gDriver.RootHpcCount;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetRootHpcList(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* /*This*/, UINTN* HpcCount,
                                 EFI_HPC_LOCATION** HpcList) {
  if (HpcCount == nullptr || HpcList == nullptr) return EFI_INVALID_PARAMETER;
  *HpcCount = gDriver.RootHpcCount;
  *HpcList = gDriver.RootHpcTable;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI InitializeRootHpc(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* /*This*/,
                                    EFI_DEVICE_PATH_PROTOCOL* /*HpcDevicePath*/,
                                    UINT64 /*HpcPciAddress*/, EFI_EVENT Event,
                                    EFI_HPC_STATE* HpcState) {
  if (HpcState == nullptr) return EFI_INVALID_PARAMETER;
  // The status of the signal is not examined: the controller is reported
  // initialised either way.
  if (Event != nullptr) gFirmware.BootServices->SignalEvent(Event);
  *HpcState = EFI_HPC_STATE_INITIALIZED;
  return EFI_SUCCESS;
}
