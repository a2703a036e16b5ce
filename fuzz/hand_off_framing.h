// Frames fuzzed hand-off data the way firmware guarantees it, and lays it
// into the simulated firmware. The driver's walks trust two things no
// producer gets wrong: a HOB list ends with its end HOB, and a config-block
// table's TableLength does not claim more bytes than the table has. Every
// other field stays as the input gives it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "include/byte_access.h"
#include "include/pi_hob.h"
#include "include/platform_interfaces.h"
#include "include/platform_layouts.h"
#include "sim/firmware/firmware.h"
#include "sim/platform/byte_writer.h"
#include "sim/platform/platform_firmware.h"

namespace fuzz_framing {

constexpr size_t kHobHeaderBytes = sizeof(EFI_HOB_GENERIC_HEADER);
constexpr size_t kLargestTable = 0xFFFF;  // TableLength is 16 bits

inline uint16_t Get16(const std::vector<uint8_t>& bytes, size_t offset) {
  return ReadUint16(bytes.data(), offset);
}

// The end-of-list HOB: its type and its length, the header alone.
inline std::vector<uint8_t> EndHob() {
  std::vector<uint8_t> hob(kHobHeaderBytes, 0);
  Put16(hob, kHobTypeOffset, EFI_HOB_TYPE_END_OF_HOB_LIST);
  Put16(hob, kHobLengthOffset, kHobHeaderBytes);
  return hob;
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
      Put16(hobs, position + kHobLengthOffset, static_cast<uint16_t>(length));
    }
    position += length;
  }
  hobs.resize(position);
  const std::vector<uint8_t> end = EndHob();
  hobs.insert(hobs.end(), end.begin(), end.end());
  return hobs;
}

// A table has at least its fixed header, and TableLength is clamped to the
// bytes given. BlockCount and every block header stay as they come.
inline std::vector<uint8_t> FrameConfigBlockTable(std::vector<uint8_t> table) {
  if (table.size() > kLargestTable) table.resize(kLargestTable);
  if (table.size() < kConfigBlockTableHeaderBytes) table.resize(kConfigBlockTableHeaderBytes, 0);
  if (Get16(table, kConfigBlockTableLengthOffset) > table.size()) {
    Put16(table, kConfigBlockTableLengthOffset, static_cast<uint16_t>(table.size()));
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

// The per-controller padding interface has a fixed layout of its records.
inline void InstallControllerPadding(std::vector<uint8_t> interface, bool misaligned) {
  interface.resize(kControllerPaddingInterfaceBytes, 0);
  Firmware().AddProtocol(kControllerPaddingProtocolGuid,
                         const_cast<void*>(KeepExactly(interface, misaligned)));
}

// The chipset function with its Device ID, and the function register of
// every PCH root-port controller.
inline void InstallChipset(uint16_t deviceId,
                           const std::array<uint32_t, kPchRootPortControllers>& functionRegisters) {
  ChipsetSpec chipset;
  chipset.deviceId = deviceId;
  chipset.rootPortFunctionRegister = functionRegisters;
  LayChipset(chipset);
}

}  // namespace fuzz_framing
