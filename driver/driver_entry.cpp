#include "driver/driver_entry.h"

#include "driver/hot_plug_instance.h"
#include "driver/root_hpc_list.h"
#include "firmware/firmware_tables.h"
#include "firmware/services.h"
#include "handoff/config_block.h"
#include "handoff/hob_list.h"
#include "handoff/integrated_ports.h"
#include "handoff/pch_root_ports.h"
#include "handoff/root_ports.h"
#include "include/efi_status.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"

namespace {

EFI_STATUS RegisterPchRootPorts() {
  UINT8 pchSetup[kPchSetupBytes];
  // A variable that cannot be read (missing, or longer than the buffer)
  // contributes no ports.
  if (ReadVariable(kPchSetupName, kPchSetupGuid, pchSetup, kPchSetupBytes) != EFI_SUCCESS) {
    return EFI_SUCCESS;
  }
  for (UINTN index = 0; index < kPchSetupRootPortHotPlugCount; ++index) {
    if (pchSetup[kPchSetupRootPortHotPlugOffset + index] == 0) continue;
    UINTN device = 0;
    UINTN function = 0;
    // A port that cannot be resolved is skipped, and the remaining ports are still tried.
    if (ResolvePchRootPort(index, &device, &function) != EFI_SUCCESS) continue;
    EFI_STATUS status = AddRootHpc(device, function);
    if (status != EFI_SUCCESS) return status;
  }
  return EFI_SUCCESS;
}

EFI_STATUS RegisterSaRootPorts() {
  const VOID* table = LocateProtocolInterface(kSaPortPolicyProtocolGuid);
  const UINT8* block = nullptr;
  if (table == nullptr || FindConfigBlock(table, kSaPortHotPlugBlockGuid, &block) != EFI_SUCCESS) {
    return EFI_SUCCESS;
  }
  // One switch per SA port, by its place.
  for (UINTN port = 0; port < kSaHotPlugSwitchCount; ++port) {
    // A switch past the block's length reads as off.
    if (ReadConfigBlockByte(table, block, kSaHotPlugSwitchOffset + port) == 0) continue;
    const RootPortPlace& place = kRootPorts.SaPorts[port];
    EFI_STATUS status = AddRootHpc(place.Device, place.Function);
    if (status != EFI_SUCCESS) return status;
  }
  return EFI_SUCCESS;
}

EFI_STATUS RegisterIntegratedRootPorts(const UINT8* hotPlugHob) {
  if (hotPlugHob == nullptr) return EFI_SUCCESS;
  for (UINTN port = 0; port < kIntegratedRootPortCount; ++port) {
    // A switch past the HOB's length reads as off.
    UINTN switchOffset = kIntegratedHotPlugEntryOffset + port * kIntegratedHotPlugEntryBytes;
    // Each port's switch sits one entry size after the previous one, starting at the first entry's
    // offset.
    if (ReadHobByte(hotPlugHob, switchOffset) == 0) continue;
    UINTN device = 0;
    UINTN function = 0;
    if (LocateIntegratedRootPort(port, &device, &function) != EFI_SUCCESS) continue;
    EFI_STATUS status = AddRootHpc(device, function);
    if (status != EFI_SUCCESS) return status;
  }
  return EFI_SUCCESS;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE /*ImageHandle*/,
                                         EFI_SYSTEM_TABLE* SystemTable) {
  RecordSystemTable(SystemTable);
  LocateHobList();
  ApplyIntegratedPortOverride();
  // May be null, which RegisterIntegratedRootPorts accepts as no integrated ports.
  const UINT8* hotPlugHob = FindGuidHob(kIntegratedPortHotPlugHobGuid);

  // Sources in a fixed order; a failed allocation ends the entry at once,
  // leaving the copies made so far in the list and the protocol uninstalled.
  EFI_STATUS status = RegisterPchRootPorts();
  if (status == EFI_SUCCESS) status = RegisterSaRootPorts();
  if (status == EFI_SUCCESS) status = RegisterIntegratedRootPorts(hotPlugHob);
  // Runs only once the three sources have succeeded, so the protocol is not installed over a
  // partly filled list.
  if (status == EFI_SUCCESS) status = InstallHotPlugInitInstance();
  return status;
}
