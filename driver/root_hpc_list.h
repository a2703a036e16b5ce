// The root controller list: one 22-byte device path per registered hot-plug
// root port, and the two protocol operations answered from it.
#pragma once

#include "include/efi_pci_hot_plug_init.h"
#include "include/uefi_base.h"

inline constexpr UINTN kHpcDevicePathBytes = 22;
inline constexpr UINTN kHpcPathFunctionOffset = 16;
inline constexpr UINTN kHpcPathDeviceOffset = 17;

// PciRoot(0x0)/Pci(0xFF,0xFF)/End: every registered controller gets its own
// copy with the function and device bytes filled in.
inline constexpr UINT8 HpcDevicePathTemplate[kHpcDevicePathBytes] = {
    0x02, 0x01, 0x0C, 0x00,  // ACPI node, length 12
    0xD0, 0x41, 0x03, 0x0A,  // HID: EISA id PNP0A03, the PCI host bridge
    0x00, 0x00, 0x00, 0x00,  // UID 0: root bridge 0
    0x01, 0x01, 0x06, 0x00,  // PCI node, length 6
    0xFF, 0xFF,              // function, device: filled per controller
    0x7F, 0xFF, 0x04, 0x00,  // end of the entire path
};

// Registers one root controller: a pool copy of the template with the low
// 8 bits of function and device filled in, named by both fields of the next
// RootHpcTable entry. Returns EFI_SUCCESS, or EFI_OUT_OF_RESOURCES when the
// copy cannot be allocated (nothing is then registered).
EFI_STATUS AddRootHpc(UINTN device, UINTN function);

// Stores RootHpcCount and the address of the driver's own RootHpcTable (not
// a copy; the caller must not free it) and returns EFI_SUCCESS. Returns
// EFI_INVALID_PARAMETER, storing nothing, when either out-pointer is null.
EFI_STATUS EFIAPI GetRootHpcList(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* This, UINTN* HpcCount,
                                 EFI_HPC_LOCATION** HpcList);

// Signals Event when it is not null, then stores EFI_HPC_STATE_INITIALIZED,
// and returns EFI_SUCCESS; every controller gets the same answer and the
// hardware is not touched. Returns EFI_INVALID_PARAMETER, doing nothing, when
// HpcState is null.
EFI_STATUS EFIAPI InitializeRootHpc(EFI_PCI_HOT_PLUG_INIT_PROTOCOL* This,
                                    EFI_DEVICE_PATH_PROTOCOL* HpcDevicePath, UINT64 HpcPciAddress,
                                    EFI_EVENT Event, EFI_HPC_STATE* HpcState);
