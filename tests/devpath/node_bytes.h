// Device path bytes for tests: nodes from their type, subtype and data, and
// paths from nodes, laid out as firmware stores them (little-endian, packed).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace node_bytes {

using Bytes = std::vector<uint8_t>;

inline Bytes LittleEndian(uint64_t value, int width) {
  Bytes bytes;
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return bytes;
}
inline Bytes U8(uint8_t value) { return {value}; }
inline Bytes U16(uint16_t value) { return LittleEndian(value, 2); }
inline Bytes U32(uint32_t value) { return LittleEndian(value, 4); }
inline Bytes U64(uint64_t value) { return LittleEndian(value, 8); }
inline Bytes Zeros(size_t count) { return Bytes(count, 0); }

// The 16 stored bytes of a GUID given in its registry form,
// "E0C14753-F9BE-11D2-9A0C-0090273FC14D": the first three fields
// little-endian, the last eight bytes as written.
inline Bytes Guid(const std::string& text) {
  auto hex = [&](size_t at, size_t digits) {
    return std::strtoull(text.substr(at, digits).c_str(), nullptr, 16);
  };
  Bytes bytes = LittleEndian(hex(0, 8), 4);
  for (uint8_t b : LittleEndian(hex(9, 4), 2)) bytes.push_back(b);
  for (uint8_t b : LittleEndian(hex(14, 4), 2)) bytes.push_back(b);
  for (size_t at : {19, 21, 24, 26, 28, 30, 32, 34})
    bytes.push_back(static_cast<uint8_t>(hex(at, 2)));
  return bytes;
}

// An 8-bit string with its terminator.
// 8-bit characters exactly as given, with no terminator added.
inline Bytes Chars(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Ascii(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// A 16-bit string, with its terminator unless told otherwise.
inline Bytes Wide(const std::u16string& text, bool terminated = true) {
  Bytes bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminated) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

inline Bytes Cat(std::initializer_list<Bytes> pieces) {
  Bytes bytes;
  for (const Bytes& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

// A node whose Length field holds length, whatever data it is given: for
// nodes that claim more or less than they carry.
inline Bytes NodeWithLength(uint8_t type, uint8_t subType, uint16_t length, const Bytes& data) {
  return Cat({{type, subType}, U16(length), data});
}

// A node whose Length covers its header and data.
inline Bytes Node(uint8_t type, uint8_t subType, const Bytes& data) {
  return NodeWithLength(type, subType, static_cast<uint16_t>(4 + data.size()), data);
}

inline Bytes EndEntire() { return {0x7F, 0xFF, 0x04, 0x00}; }
inline Bytes EndInstance() { return {0x7F, 0x01, 0x04, 0x00}; }

// The nodes back to back, closed by End Entire.
inline Bytes Path(std::initializer_list<Bytes> nodes) {
  Bytes bytes;
  for (const Bytes& node : nodes) bytes.insert(bytes.end(), node.begin(), node.end());
  for (uint8_t b : EndEntire()) bytes.push_back(b);
  return bytes;
}

// The nodes every hot-plug controller path starts with.
inline Bytes AcpiNode(uint32_t hid, uint32_t uid) { return Node(2, 1, Cat({U32(hid), U32(uid)})); }
inline Bytes PciRootNode(uint32_t uid) { return AcpiNode(0x0A0341D0, uid); }
inline Bytes PciNode(uint8_t device, uint8_t function) { return Node(1, 1, {function, device}); }

}  // namespace node_bytes
