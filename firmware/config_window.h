// The PCI Express configuration windows: memory-mapped configuration space of
// each root bridge, 1 MiB per bus, 32 KiB per device, 4 KiB per function.
// Root bridge 0's window begins at kConfigWindowBase, root bridge 1's one
// window stride above it. This is the one place that encodes a function's
// register into a physical address and decodes it back.
#pragma once

#include "include/uefi_base.h"

inline constexpr UINT64 kConfigWindowBase = 0xC0000000ULL;
inline constexpr UINT64 kRootBridgeWindowStride = 0x10000000ULL;  // 256 buses of 1 MiB
inline constexpr UINT32 kRootBridgeWindows = 2;
inline constexpr UINT64 kConfigWindowEnd =
    kConfigWindowBase + kRootBridgeWindows * kRootBridgeWindowStride;
inline constexpr UINT32 kConfigBusShift = 20;
inline constexpr UINT32 kConfigDeviceShift = 15;
inline constexpr UINT32 kConfigFunctionShift = 12;
inline constexpr UINT8 kConfigDeviceMask = 0x1F;
inline constexpr UINT8 kConfigFunctionMask = 0x07;
inline constexpr UINT32 kConfigFunctionBytes = 0x1000;

// The first byte of a root bridge's window; only bit 0 of rootBridge counts.
constexpr UINT64 RootBridgeWindowBase(UINT8 rootBridge) {
  return kConfigWindowBase + (rootBridge & 1) * kRootBridgeWindowStride;
}

// The offset of register offset of a function within its root bridge's
// window; the device and function are taken modulo 32 and 8, the offset
// within the function's 4 KiB, so no number reaches a neighbouring field.
constexpr UINT32 ConfigWindowOffset(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset) {
  return (static_cast<UINT32>(bus) << kConfigBusShift) |
         (static_cast<UINT32>(device & kConfigDeviceMask) << kConfigDeviceShift) |
         (static_cast<UINT32>(function & kConfigFunctionMask) << kConfigFunctionShift) |
         (offset & (kConfigFunctionBytes - 1));
}

// The physical address of register offset of a function.
constexpr UINT64 ConfigWindowAddress(UINT8 rootBridge, UINT8 bus, UINT8 device, UINT8 function,
                                     UINT16 offset) {
  return RootBridgeWindowBase(rootBridge) + ConfigWindowOffset(bus, device, function, offset);
}

// One register of configuration space, as a physical address names it.
struct ConfigWindowRegister {
  UINT8 RootBridge;
  UINT8 Bus;
  UINT8 Device;
  UINT8 Function;
  UINT16 Offset;
};

constexpr bool InConfigWindows(UINT64 address) {
  return address >= kConfigWindowBase && address < kConfigWindowEnd;
}

// The register at a physical address inside the windows (InConfigWindows);
// for any other address the fields are meaningless. The driver only encodes
// addresses: the decode serves the simulated hardware and the tool's mapped
// windows, so that every side shares one layout.
constexpr ConfigWindowRegister DecodeConfigWindowAddress(UINT64 address) {
  const UINT64 offset = address - kConfigWindowBase;
  return {static_cast<UINT8>(offset / kRootBridgeWindowStride & 1),
          static_cast<UINT8>(offset >> kConfigBusShift),
          static_cast<UINT8>(offset >> kConfigDeviceShift & kConfigDeviceMask),
          static_cast<UINT8>(offset >> kConfigFunctionShift & kConfigFunctionMask),
          static_cast<UINT16>(offset & (kConfigFunctionBytes - 1))};
}
