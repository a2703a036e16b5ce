// The third operation of EFI_PCI_HOT_PLUG_INIT_PROTOCOL: the reserve to hold
// behind one hot-plug controller.
#pragma once

#include "include/efi_pci_hot_plug_init.h"

// Hands out a new 186-byte descriptor list (bus numbers, memory, prefetchable
// memory, I/O, End Tag) owned by the caller through Padding, and returns
// EFI_SUCCESS with HpcState 3 and Attributes EfiPaddingPciBus. Answers come
// from the padding cache when the controller was answered before; otherwise
// from the setup-driven policy (bus 0) or the division behind switches.
// Returns EFI_INVALID_PARAMETER for a null HpcState, Padding or Attributes;
// EFI_OUT_OF_RESOURCES when the list cannot be allocated or the device path
// (null included) cannot be rendered as text. On every failure *Padding is
// left null (or untouched, when it is the null argument) and nothing else is
// written.
EFI_STATUS EFIAPI GetResourcePadding(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* This,
                                     EFI_DEVICE_PATH_PROTOCOL* HpcDevicePath, UINT64 HpcPciAddress,
                                     EFI_HPC_STATE* HpcState, VOID** Padding,
                                     EFI_HPC_PADDING_ATTRIBUTES* Attributes);
