// Which hand-off controller or integrated port a root port stands for.
#pragma once

#include "include/platform_layouts.h"
#include "include/uefi_base.h"

// Answer of the controller search when a port stands for no controller.
inline constexpr UINT8 kNoPortController = 0xFF;

// Whether an override source is switched on in setup (the "Setup" variable's
// bytes): its own switch at enableOffset and the master switch.
inline bool OverridesSwitchedOn(const UINT8* setup, UINTN enableOffset) {
  return setup[enableOffset] == kSetupSwitchOn &&
         setup[kSetupPaddingOverrideMasterOffset] == kSetupSwitchOn;
}

// The hand-off controller (0 or 1) whose entry in the controller hand-off HOB
// hob is present, switched on in setup, and hangs on root port portIndex of
// kind (PchPort or SaPort); kNoPortController when none is.
UINT8 FindHandOffController(const UINT8* hob, const UINT8* setup, UINT8 portIndex,
                            RootPortKind kind);

// setup holds the "Setup" variable's bytes (its full size). Returns the
// controller index, 0 or 1 for kinds PchPort and SaPort, 0 to 3 for
// IntegratedPort, or kNoPortController when the port stands for none (also
// for any other kind, or without the hand-off HOB).
UINT8 FindPortController(const UINT8* setup, UINT8 portIndex, RootPortKind kind);
