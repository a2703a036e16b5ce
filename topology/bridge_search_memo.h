// What the bridge search and the switch census have read within one padding
// request.
//
// Configuration space does not change during a padding request, so each
// register the two read of a function (Device ID, class code, Secondary Bus
// Number, the capability walk, and the port type once a search has asked for
// it) is read once and serves every pass, every climb level and every census
// of that request. Nothing is kept from one request to the next: the bus
// enumerator writes bus numbers between requests, and each request starts by
// forgetting (ResetBridgeSearchMemo).
//
// The memo covers every function of a root bridge, so no configuration space,
// however many bridges it holds, makes the search or the census read a
// register twice within a request. A pass visits only the devices that
// answer. 164,620 bytes of static data, all zero at load.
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

// The pass of one target bus, once it has run in this request.
struct RememberedPass {
  UINT8 Outcome;  // 0 while the pass has not run
  UINT8 Bus;
  UINT8 DeviceFunction;  // device in bits 3-7, function in bits 0-2
};

struct BridgeSearchMemo {
  // Forgetting clears everything before AnsweringSlots; the rest is written
  // as a probe reaches it and read only of probed functions.
  UINT8 RootBridge;  // whose functions are recorded
  // How far the scan has got, in device slots of scan order (bus * 32 +
  // device). Every device before it has been probed in this request.
  UINT32 ScannedSlots;
  UINT32 AnsweringSlotCount;
  // Per device slot, how many of its functions, from 0, are probed in this
  // request (by the scan or, ahead of it, by the census); 0xFF once
  // function 0 is found absent.
  UINT8 ProbedFunctions[kDeviceSlotsPerRootBridge];
  // Bit f of entry bus * 32 + device: function f is a PCI-to-PCI bridge.
  UINT8 BridgeFunctions[kDeviceSlotsPerRootBridge];
  RememberedPass Passes[pci::kBusesPerRootBridge];
  // The device slots before the scan's end whose function 0 answers, in
  // scan order: AnsweringSlotCount of them.
  UINT16 AnsweringSlots[kDeviceSlotsPerRootBridge];
  // Each bridge's Secondary Bus Number, by position (bus in bits 8-15,
  // device in 3-7, function in 0-2).
  UINT8 SecondaryBus[kFunctionsPerRootBridge];
  // Each bridge's PCI Express capability once walked, by position.
  UINT8 Capability[kFunctionsPerRootBridge];
};

// Forgets everything the search and the census read: called at the start of
// every padding request, since configuration space may have changed since
// the last one. The memo is cleared on the request's first look-up, once
// for either root bridge, and not at all by a request that never looks.
void ResetBridgeSearchMemo();

// One pass of the search for targetBus through the memo: answers a target
// searched before in this request without reading, walks the bridges already
// scanned without reading anything but the port type of those whose
// secondary bus matches, and scans on from where the scan stopped. Gives the
// answer of a scan of the whole root bridge from bus 0.
BridgeMatch FindBridgeAboveThroughMemo(RootBridge rootBridge, UINT8 targetBus);

// Bit f: function f of the device is a PCI-to-PCI bridge. Probes the device
// unless this request has; for the census, which counts buses in any order.
UINT8 BridgeFunctionsOfDevice(RootBridge rootBridge, UINT8 bus, UINT8 device);

// FindPciExpressCapability of a bridge that BridgeFunctionsOfDevice or a
// pass has recorded, walking its list at most once per request.
UINT8 BridgeCapability(RootBridge rootBridge, UINT8 bus, UINT8 device, UINT8 function);
