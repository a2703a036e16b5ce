// The record that carries the installed EFI_PCI_HOT_PLUG_INIT_PROTOCOL.
#pragma once

#include "include/efi_pci_hot_plug_init.h"
#include "include/uefi_base.h"

// "GULP" in its low four bytes; written once and never tested.
inline constexpr UINT64 kHotPlugInitSignature = 0x504C5547;

struct HotPlugInitInstance {
  UINT64 Signature;
  EFI_HANDLE Handle;  // null until InstallProtocolInterface stores the new handle
  EFI_PCI_HOT_PLUG_INIT_PROTOCOL HotPlugInit;
};

// Allocates and clears the instance, fills its signature and the three
// operations, and installs HotPlugInit on a new handle (the install status is
// not examined). Returns EFI_SUCCESS, or EFI_OUT_OF_RESOURCES when the
// instance cannot be allocated (nothing is then installed). The instance is
// never freed.
EFI_STATUS InstallHotPlugInitInstance();
