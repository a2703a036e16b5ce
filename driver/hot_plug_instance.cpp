/*
 * Publishes the driver's three hot-plug operations through one pool record that outlives the call.
 */
#include "driver/hot_plug_instance.h"

#include "driver/root_hpc_list.h"
#include "firmware/firmware_tables.h"
#include "firmware/memory.h"
#include "include/efi_status.h"
#include "padding/resource_padding.h"

EFI_STATUS InstallHotPlugInitInstance() {
  auto* instance = static_cast<HotPlugInitInstance*>(AllocateBuffer(sizeof(HotPlugInitInstance)));
  if (instance == nullptr) return EFI_OUT_OF_RESOURCES;
  ZeroBytes(instance, sizeof(HotPlugInitInstance));
  instance->Signature = kHotPlugInitSignature;
  instance->HotPlugInit.GetRootHpcList = GetRootHpcList;
  instance->HotPlugInit.InitializeRootHpc = InitializeRootHpc;
  instance->HotPlugInit.GetResourcePadding = GetResourcePadding;
  // The clear above left Handle null, which makes the firmware create a new handle. The firmware
  // keeps the interface pointer, so the record must stay allocated.
  gFirmware.BootServices->InstallProtocolInterface(
      &instance->Handle, const_cast<EFI_GUID*>(&EFI_PCI_HOT_PLUG_INIT_PROTOCOL_GUID),
      EFI_NATIVE_INTERFACE, &instance->HotPlugInit);
  return EFI_SUCCESS;
}
