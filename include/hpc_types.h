// Types shared across the driver: the key that names one hot-plug controller
// and the six quantities of one padding answer.
#pragma once

#include "include/uefi_base.h"

// Register in bits 0-7, function in 8-15, device in 16-23, bus in 24-31,
// root bridge in bit 32. Compared as a whole; 0 names no remembered answer.
using HpcAddressKey = UINT64;

// 0 or 1: bit 32 of an HpcAddressKey and of a configuration address.
using RootBridge = UINT8;

inline constexpr UINT32 kKeyFunctionShift = 8;
inline constexpr UINT32 kKeyDeviceShift = 16;
inline constexpr UINT32 kKeyBusShift = 24;
inline constexpr UINT32 kKeyRootBridgeShift = 32;
inline constexpr HpcAddressKey kKeyRootBridgeBit = 1ULL << kKeyRootBridgeShift;

constexpr UINT8 KeyFunction(HpcAddressKey key) {
  return static_cast<UINT8>(key >> kKeyFunctionShift);
}
constexpr UINT8 KeyDevice(HpcAddressKey key) { return static_cast<UINT8>(key >> kKeyDeviceShift); }
constexpr UINT8 KeyBus(HpcAddressKey key) { return static_cast<UINT8>(key >> kKeyBusShift); }
constexpr RootBridge KeyRootBridge(HpcAddressKey key) {
  return static_cast<RootBridge>((key >> kKeyRootBridgeShift) & 1);
}

// The key of a bridge function: register field 0, bits 33-63 zero.
constexpr HpcAddressKey MakeHpcAddressKey(RootBridge rootBridge, UINT8 bus, UINT8 device,
                                          UINT8 function) {
  return (static_cast<HpcAddressKey>(rootBridge & 1) << kKeyRootBridgeShift) |
         (static_cast<HpcAddressKey>(bus) << kKeyBusShift) |
         (static_cast<HpcAddressKey>(device) << kKeyDeviceShift) |
         (static_cast<HpcAddressKey>(function) << kKeyFunctionShift);
}

struct PaddingValues {
  UINT8 BusCount = 0;
  UINT16 MemSizeMb = 0;
  UINT8 MemAlignBits = 1;
  UINT16 PmemSizeMb = 0;
  UINT8 PmemAlignBits = 1;
  UINT8 IoSizeKb = 0;
};
