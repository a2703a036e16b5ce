// The third operation of EFI_PCI_HOT_PLUG_INIT_PROTOCOL: the reserve to hold
// behind one hot-plug controller.
#pragma once

#include "include/efi_pci_hot_plug_init.h"

EFI_STATUS EFIAPI GetResourcePadding(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* This,
                                     EFI_DEVICE_PATH_PROTOCOL* HpcDevicePath,
                                     UINT64 HpcPciAddress, EFI_HPC_STATE* HpcState,
                                     VOID** Padding, EFI_HPC_PADDING_ATTRIBUTES* Attributes);
