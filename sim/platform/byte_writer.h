// Little-endian stores into a byte vector at a byte offset: how the builders,
// the tests and the fuzz helpers lay out firmware data field by field. A
// store that runs past the vector's end keeps the bytes that fit, since a
// variable stored shorter than its layout is a case the builders lay on
// purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Stores the low width bytes of value at offset.
inline void PutLittleEndian(std::vector<uint8_t>& bytes, size_t offset, uint64_t value,
                            size_t width) {
  if (offset >= bytes.size()) return;
  for (size_t i = 0; i < width && i < bytes.size() - offset; ++i) {
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

inline void Put8(std::vector<uint8_t>& bytes, size_t offset, uint8_t value) {
  PutLittleEndian(bytes, offset, value, 1);
}

inline void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  PutLittleEndian(bytes, offset, value, 2);
}

inline void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  PutLittleEndian(bytes, offset, value, 4);
}

inline void Put64(std::vector<uint8_t>& bytes, size_t offset, uint64_t value) {
  PutLittleEndian(bytes, offset, value, 8);
}
