// Little-endian reads of outside data at any byte offset. Firmware formats are
// packed without alignment, so no read assumes any.
#pragma once

#include "include/uefi_base.h"

[[gnu::always_inline]] inline UINT8 ReadUint8(const void* base, UINTN offset) {
  return static_cast<const UINT8*>(base)[offset];
}

[[gnu::always_inline]] inline UINT16 ReadUint16(const void* base, UINTN offset) {
  const UINT8* p = static_cast<const UINT8*>(base) + offset;
  // The bytes 0x34, 0x12 give 0x1234; both promote to int, so the shift by 8 loses nothing.
  return static_cast<UINT16>(p[0] | (p[1] << 8));
}

[[gnu::always_inline]] inline UINT32 ReadUint32(const void* base, UINTN offset) {
  const UINT8* p = static_cast<const UINT8*>(base) + offset;
  // Each byte is widened to unsigned before shifting, because a promoted int shifted by 24 could
  // reach the sign bit.
  return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) |
         (static_cast<UINT32>(p[2]) << 16) | (static_cast<UINT32>(p[3]) << 24);
}

[[gnu::always_inline]] inline UINT64 ReadUint64(const void* base, UINTN offset) {
  // The low half sits at the lower address, so the half read at offset + 4 moves up 32 bits.
  return static_cast<UINT64>(ReadUint32(base, offset)) |
         (static_cast<UINT64>(ReadUint32(base, offset + 4)) << 32);
}

inline void WriteUint16(void* base, UINTN offset, UINT16 value) {
  UINT8* p = static_cast<UINT8*>(base) + offset;
  p[0] = static_cast<UINT8>(value);
  p[1] = static_cast<UINT8>(value >> 8);
}

inline void WriteUint64(void* base, UINTN offset, UINT64 value) {
  UINT8* p = static_cast<UINT8*>(base) + offset;
  // Byte i takes value bits 8i to 8i + 7, so nothing is required of the target's alignment.
  for (UINTN i = 0; i < 8; ++i) p[i] = static_cast<UINT8>(value >> (8 * i));
}
