// EFI_PCI_HOT_PLUG_INIT_PROTOCOL, in its published PI layout.
#pragma once

#include "include/efi_device_path.h"
#include "include/uefi_base.h"

// Firmware finds the protocol by comparing this value, so every byte must stay as published.
inline constexpr EFI_GUID EFI_PCI_HOT_PLUG_INIT_PROTOCOL_GUID = {
    0xAA0E8BC1, 0xDABC, 0x46B0, {0xA8, 0x44, 0x37, 0xB8, 0x16, 0x9B, 0x2B, 0xEA}};

using EFI_HPC_STATE = UINT16;
// The two states are separate bits and may be combined: 0x0003 is both initialized and enabled.
inline constexpr EFI_HPC_STATE EFI_HPC_STATE_INITIALIZED = 0x0001;
inline constexpr EFI_HPC_STATE EFI_HPC_STATE_ENABLED = 0x0002;

// Tells the caller whether the padding applies to the controller's PCI bus or to its whole root
// bridge. The fixed UINT32 base matters because the value is written through a caller's pointer.
enum EFI_HPC_PADDING_ATTRIBUTES : UINT32 {
  EfiPaddingPciBus = 0,
  EfiPaddingPciRootBridge = 1,
};
static_assert(sizeof(EFI_HPC_PADDING_ATTRIBUTES) == 4, "padding attributes are 32 bits");

// Pairs the device path of a hot-plug controller with that of its hot-plug bridge.
struct EFI_HPC_LOCATION {
  EFI_DEVICE_PATH_PROTOCOL* HpcDevicePath;
  EFI_DEVICE_PATH_PROTOCOL* HpbDevicePath;
};
static_assert(sizeof(EFI_HPC_LOCATION) == 16, "EFI_HPC_LOCATION is two pointers");

// Declared early because the function types below take a pointer to the structure that holds them.
struct EFI_PCI_HOT_PLUG_INIT_PROTOCOL;

using EFI_GET_ROOT_HPC_LIST = EFI_STATUS(EFIAPI*)(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* This,
                                                  UINTN* HpcCount, EFI_HPC_LOCATION** HpcList);
using EFI_INITIALIZE_ROOT_HPC = EFI_STATUS(EFIAPI*)(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* This,
                                                    EFI_DEVICE_PATH_PROTOCOL* HpcDevicePath,
                                                    UINT64 HpcPciAddress, EFI_EVENT Event,
                                                    EFI_HPC_STATE* HpcState);
using EFI_GET_HOT_PLUG_PADDING = EFI_STATUS(EFIAPI*)(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* This,
                                                     EFI_DEVICE_PATH_PROTOCOL* HpcDevicePath,
                                                     UINT64 HpcPciAddress, EFI_HPC_STATE* HpcState,
                                                     VOID** Padding,
                                                     EFI_HPC_PADDING_ATTRIBUTES* Attributes);

// The caller reaches these pointers at offsets 0, 8 and 16, so their order is part of the binary
// interface.
struct EFI_PCI_HOT_PLUG_INIT_PROTOCOL {
  EFI_GET_ROOT_HPC_LIST GetRootHpcList;
  EFI_INITIALIZE_ROOT_HPC InitializeRootHpc;
  EFI_GET_HOT_PLUG_PADDING GetResourcePadding;
};
static_assert(sizeof(EFI_PCI_HOT_PLUG_INIT_PROTOCOL) == 24, "three operations");
