// What the bridge search has read within one padding request.
//
// Configuration space does not change during a padding request, so each
// register the search reads of a function (Device ID, class code, Secondary
// Bus Number, and the port type once a search has asked for it) is read once
// and serves every pass and every climb level of that request. Nothing is
// kept from one request to the next: the bus enumerator writes bus numbers
// between requests, and each request starts by forgetting
// (ResetBridgeSearchMemo).
//
// The memo covers every function of a root bridge, so no configuration space,
// however many bridges it holds, makes the search read a register twice
// within a request. 74,504 bytes of static data, all zero at load.
#pragma once

#include "include/hpc_types.h"
#include "include/pci_registers.h"

inline constexpr UINT32 kDeviceSlotsPerRootBridge = pci::kBusesPerRootBridge * pci::kDevicesPerBus;
inline constexpr UINT32 kFunctionsPerRootBridge =
    kDeviceSlotsPerRootBridge * pci::kFunctionsPerDevice;

// What one pass of the search found for a target bus: the first bridge in
// bus, device, function order whose secondary bus it is and which is not a
// PCI Express endpoint.
struct BridgeMatch {
  bool found;
  bool upstreamPort;  // a switch upstream port: the search goes on above it
  HpcAddressKey key;  // NoBridgeKey when nothing was found
};

// One pass of the search for a target bus, with or without the memo.
using BridgePass = BridgeMatch (*)(RootBridge rootBridge, UINT8 targetBus);

// The pass of one target bus, once it has run in this request.
struct RememberedPass {
  UINT8 Outcome;  // 0 while the pass has not run
  UINT8 Bus;
  UINT8 DeviceFunction;  // device in bits 3-7, function in bits 0-2
};

struct BridgeSearchMemo {
  UINT8 RootBridge;  // whose functions are recorded
  // How far the scan has got, in functions of scan order (position: bus in
  // bits 8-15, device in 3-7, function in 0-2). Everything before it has
  // been probed in this request; a device whose function 0 does not answer
  // is passed whole.
  UINT32 ScannedFunctions;
  // Bit f of entry bus * 32 + device: function f is a PCI-to-PCI bridge.
  UINT8 BridgeFunctions[kDeviceSlotsPerRootBridge];
  // Each bridge's Secondary Bus Number, by position.
  UINT8 SecondaryBus[kFunctionsPerRootBridge];
  RememberedPass Passes[pci::kBusesPerRootBridge];
};

// Forgets everything the search read: called at the start of every padding
// request, since configuration space may have changed since the last one.
void ResetBridgeSearchMemo();

// One pass of the search for targetBus through the memo: answers a target
// searched before in this request without reading, walks the bridges already
// scanned without reading anything but the port type of those whose
// secondary bus matches, and scans on from where the scan stopped. Gives the
// answer of a scan of the whole root bridge from bus 0.
BridgeMatch FindBridgeAboveThroughMemo(RootBridge rootBridge, UINT8 targetBus);
