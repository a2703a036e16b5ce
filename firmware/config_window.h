// The PCI Express configuration windows: memory-mapped configuration space of
// each root bridge, 1 MiB per bus, 32 KiB per device, 4 KiB per function.
// Root bridge 0's window begins at kConfigWindowBase, root bridge 1's one
// window stride above it.
#pragma once

#include "include/uefi_base.h"

inline constexpr UINT64 kConfigWindowBase = 0xC0000000ULL;
inline constexpr UINT64 kRootBridgeWindowStride = 0x10000000ULL;
inline constexpr UINT32 kConfigBusShift = 20;
inline constexpr UINT32 kConfigDeviceShift = 15;
inline constexpr UINT32 kConfigFunctionShift = 12;
inline constexpr UINT8 kConfigDeviceMask = 0x1F;
inline constexpr UINT8 kConfigFunctionMask = 0x07;
inline constexpr UINT32 kConfigFunctionBytes = 0x1000;

// The physical address of register offset of a function; the device and
// function are taken modulo 32 and 8, the offset within the function's 4 KiB.
constexpr UINT64 ConfigWindowAddress(UINT8 rootBridge, UINT8 bus, UINT8 device, UINT8 function,
                                     UINT16 offset) {
  return kConfigWindowBase + (rootBridge & 1) * kRootBridgeWindowStride +
         (static_cast<UINT64>(bus) << kConfigBusShift) +
         (static_cast<UINT64>(device & kConfigDeviceMask) << kConfigDeviceShift) +
         (static_cast<UINT64>(function & kConfigFunctionMask) << kConfigFunctionShift) +
         (offset & (kConfigFunctionBytes - 1));
}
