// lspci's hex dump of configuration space: lines of an offset and 16 bytes,
// "40: 10 00 42 01 00 80 00 00 ...", 64 bytes for -x, 256 for -xxx and 4096
// for -xxxx.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kHexBytesPerLine = 16;
inline constexpr size_t kHexHeaderBytes = 64;      // lspci -x
inline constexpr size_t kHexStandardBytes = 256;   // lspci -xxx
inline constexpr size_t kHexExtendedBytes = 4096;  // lspci -xxxx

// Whether line starts as a hex line does: two or three hexadecimal digits
// and a colon followed by a blank or the end. offset receives its value.
bool StartsAsHexLine(const std::string& line, uint32_t* offset);

// Reads the 16 bytes after the offset of a line that StartsAsHexLine.
// Returns false with what was expected in *expected when they are not 16
// pairs of hexadecimal digits separated by single blanks.
bool ReadHexLineBytes(const std::string& line, std::array<uint8_t, kHexBytesPerLine>* bytes,
                      std::string* expected);

// Whether a function's dump of this many bytes is one lspci writes whole.
bool IsWholeHexDump(size_t bytes);
