// Where the driver looks for root ports on bus 0 of root bridge 0: which
// device numbers hold which kind of root port, and the index each port has
// among its kind. The driver's entry point, its padding policy, the board
// import and the advice all place and classify root ports by this one table.
#pragma once

#include "include/platform_layouts.h"
#include "include/uefi_base.h"

struct RootPortPlace {
  UINT8 Device;
  UINT8 Function;
};

// A PCH root-port device holds the ports of two controllers.
inline constexpr UINTN kPchRootPortsPerDevice = 2 * kPortsPerRootPortController;
inline constexpr UINTN kPchRootPortDevices = kPchRootPortCount / kPchRootPortsPerDevice;

struct RootPortTable {
  // SA port k (the SA hot-plug block's switch k) is at SaPorts[k]; any
  // function of these devices is an SA port for the policy, whose setup
  // amounts go by function number.
  RootPortPlace SaPorts[kSaHotPlugSwitchCount];
  // PCH root port i (PchSetup's hot-plug switch i, and the field i mod 4 of
  // controller i / 4's register) is a function of PchDevices[i / 8].
  UINT8 PchDevices[kPchRootPortDevices];
  // The integrated root ports are functions of this device.
  UINT8 IntegratedDevice;
};

// The table (root_port_table.cpp, alone in its file so that a test can link
// another in its place).
extern const RootPortTable kRootPorts;

// A request for this device, which no function has, reads as a PCH port's.
inline constexpr UINT8 kNoDevice = 0xFF;

// The kind (RootPortKind) of the root ports the driver takes at bus-0 device
// device, or 0 for none.
UINT8 RootPortKindOf(UINTN device);
