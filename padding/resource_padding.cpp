#include "padding/resource_padding.h"

#include "include/efi_status.h"

// PLACEHOLDER until the padding request is built: answers no padding at all.
EFI_STATUS EFIAPI GetResourcePadding(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* /*This*/,
                                     EFI_DEVICE_PATH_PROTOCOL* /*HpcDevicePath*/,
                                     UINT64 /*HpcPciAddress*/, EFI_HPC_STATE* /*HpcState*/,
                                     VOID** /*Padding*/,
                                     EFI_HPC_PADDING_ATTRIBUTES* /*Attributes*/) {
  return EFI_UNSUPPORTED;
}
