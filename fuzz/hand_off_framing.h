// Frames fuzzed hand-off data the way firmware guarantees it, and lays it
// into the simulated firmware. The driver's walks trust two things no
// producer gets wrong: a HOB list ends with its end HOB, and a config-block
// table's TableLength does not claim more bytes than the table has. Every
// other field stays as the input gives it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "include/pi_hob.h"
#include "include/platform_interfaces.h"
#include "sim/firmware/firmware.h"
#include "sim/hardware/hardware.h"

namespace fuzz_framing {

constexpr size_t kHobHeaderBytes = 8;
constexpr uint8_t kEndHob[kHobHeaderBytes] = {0xFF, 0xFF, 0x08, 0x00, 0, 0, 0, 0};
constexpr size_t kTableHeaderBytes = 36;
constexpr size_t kTableLengthOffset = 2;
constexpr size_t kLargestTable = 0xFFFF;  // TableLength is 16 bits
constexpr size_t kControllerPaddingInterfaceBytes = 32;

inline uint16_t Get16(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline void Put16(std::vector<uint8_t>& bytes, size_t offset, size_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Every HobLength of 8 or more is clamped to the bytes that remain, and an
// end HOB follows the last whole HOB, unless the walk already ends inside
// the bytes: at an end HOB, or at a HobLength below 8, which the walk must
// refuse by itself.
inline std::vector<uint8_t> FrameHobList(std::vector<uint8_t> hobs) {
  size_t position = 0;
  while (position + kHobHeaderBytes <= hobs.size()) {
    if (Get16(hobs, position + kHobTypeOffset) == EFI_HOB_TYPE_END_OF_HOB_LIST) return hobs;
    size_t length = Get16(hobs, position + kHobLengthOffset);
    if (length < kHobHeaderBytes) return hobs;
    size_t remaining = hobs.size() - position;
    if (length > remaining) {
      length = remaining;
      Put16(hobs, position + kHobLengthOffset, length);
    }
    position += length;
  }
  hobs.resize(position);
  hobs.insert(hobs.end(), kEndHob, kEndHob + kHobHeaderBytes);
  return hobs;
}

// A table has at least its fixed header, and TableLength is clamped to the
// bytes given. BlockCount and every block header stay as they come.
inline std::vector<uint8_t> FrameConfigBlockTable(std::vector<uint8_t> table) {
  if (table.size() > kLargestTable) table.resize(kLargestTable);
  if (table.size() < kTableHeaderBytes) table.resize(kTableHeaderBytes, 0);
  if (Get16(table, kTableLengthOffset) > table.size()) {
    Put16(table, kTableLengthOffset, table.size());
  }
  return table;
}

// Keeps bytes for the rest of the boot in a buffer of exactly their size
// (AddressSanitizer sees a read past either end) and returns their address;
// misaligned places them one byte into their buffer, as no producer would,
// so that any wide read of outside data shows as an alignment fault.
inline const void* KeepExactly(const std::vector<uint8_t>& bytes, bool misaligned) {
  if (!misaligned) return Firmware().KeepBlob(bytes);
  std::vector<uint8_t> shifted(1, 0);
  shifted.insert(shifted.end(), bytes.begin(), bytes.end());
  return static_cast<const uint8_t*>(Firmware().KeepBlob(shifted)) + 1;
}

inline void InstallHobList(const std::vector<uint8_t>& hobs, bool misaligned) {
  Firmware().AddConfigurationTable(EFI_HOB_LIST_GUID,
                                   const_cast<void*>(KeepExactly(FrameHobList(hobs), misaligned)));
}

// Stands for another component producing a protocol whose interface is a
// config-block table; returns the interface.
inline const void* InstallConfigBlockTable(const EFI_GUID& protocol,
                                           const std::vector<uint8_t>& table, bool misaligned) {
  const void* interface = KeepExactly(FrameConfigBlockTable(table), misaligned);
  Firmware().AddProtocol(protocol, const_cast<void*>(interface));
  return interface;
}

// The per-controller padding interface has a fixed layout of 32 bytes.
inline void InstallControllerPadding(std::vector<uint8_t> interface, bool misaligned) {
  interface.resize(kControllerPaddingInterfaceBytes, 0);
  Firmware().AddProtocol(kControllerPaddingProtocolGuid,
                         const_cast<void*>(KeepExactly(interface, misaligned)));
}

// The chipset function (vendor and Device ID at bus 0, device 31) and the
// function register of the six PCH root-port controllers.
inline void InstallChipset(uint16_t deviceId, const uint32_t (&functionRegisters)[6]) {
  constexpr uint8_t kChipsetDevice = 31;
  constexpr uint16_t kVendorIdOffset = 0;
  constexpr uint16_t kDeviceIdOffset = 2;
  constexpr uint16_t kIntelVendorId = 0x8086;
  constexpr uint8_t kFirstControllerPortId = 0x80;
  Hardware().WriteConfig16(0, 0, kChipsetDevice, 0, kVendorIdOffset, kIntelVendorId);
  Hardware().WriteConfig16(0, 0, kChipsetDevice, 0, kDeviceIdOffset, deviceId);
  for (uint8_t i = 0; i < 6; ++i) {
    Hardware().SetPrivateRegister32(static_cast<uint8_t>(kFirstControllerPortId + i), 0,
                                    functionRegisters[i]);
  }
}

}  // namespace fuzz_framing
