// The print engine on arbitrary formats and arguments, in 8-bit and 16-bit
// modes: counting must always give exactly what writing into a large enough
// buffer produces, and a short buffer must hold a terminated prefix.
//
// Input: byte 0 selects the mode and buffer size, the next 64 bytes are eight
// argument slots, the rest is the format. Pointer conversions cannot take
// arbitrary slot values, so when the format holds any pointer conversion
// letter every slot points at a block that is a valid string of both widths,
// a GUID and a time at once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "print/format.h"

namespace {

constexpr size_t kSlotCount = 8;
constexpr size_t kHeaderBytes = 1 + kSlotCount * 8;
constexpr size_t kLargeBuffer = 1 << 16;

// Zero-terminated in both widths, long enough to be read as a GUID or a time.
alignas(8) const uint8_t kPointerTarget[40] = {'A', 0, 'b', 0, '%', 0, 0x34, 0x12, 9, 0,
                                               7,   3, 24,  0, 5,   0, 0,    0,    0, 0};

bool HasPointerConversion(const uint8_t* format, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    switch (format[i]) {
      case 's':
      case 'S':
      case 'a':
      case 'g':
      case 't':
        return true;
    }
  }
  return false;
}

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "print engine: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  const uint8_t mode = data[0];
  const bool wide = (mode & 1) != 0;
  const size_t smallSize = (mode >> 1) & 0x1F;  // 0 to 31 characters

  // The format, terminated in its own width.
  const uint8_t* formatBytes = data + kHeaderBytes;
  size_t formatLength = size - kHeaderBytes;
  if (wide) formatLength &= ~static_cast<size_t>(1);
  std::vector<uint8_t> format(formatBytes, formatBytes + formatLength);
  format.push_back(0);
  format.push_back(0);

  UINT64 slots[kSlotCount];
  const bool pointers = HasPointerConversion(format.data(), format.size());
  for (size_t i = 0; i < kSlotCount; ++i) {
    std::memcpy(&slots[i], data + 1 + 8 * i, 8);
    if (pointers) slots[i] = (slots[i] & 1) ? 0 : reinterpret_cast<UINT64>(kPointerTarget);
  }
  const FormatArgumentList arguments{slots, kSlotCount};
  const UINTN flags = wide ? (kWideFormat | kWideOutput) : 0;
  const size_t charBytes = wide ? 2 : 1;

  UINTN counted = FormatWithArguments(nullptr, 0, flags | kCountOnly, format.data(), arguments);
  std::vector<uint8_t> large((kLargeBuffer + 1) * charBytes, 0xCC);
  UINTN written =
      FormatWithArguments(large.data(), kLargeBuffer + 1, flags, format.data(), arguments);
  if (counted <= kLargeBuffer && counted != written) Finding("count differs from what was written");
  // A longer text fills the buffer to its last character (counts past 2^64
  // stay at the largest value rather than wrap to a small one).
  if (counted > kLargeBuffer && written != kLargeBuffer)
    Finding("long text not written to the end");

  // A short buffer keeps a terminated prefix of the full text.
  if (smallSize > 0) {
    std::vector<uint8_t> small(smallSize * charBytes, 0xCC);
    UINTN shortWritten =
        FormatWithArguments(small.data(), smallSize, flags, format.data(), arguments);
    if (shortWritten >= smallSize) Finding("wrote past the buffer's room");
    if (std::memcmp(small.data(), large.data(), shortWritten * charBytes) != 0) {
      Finding("short buffer is not a prefix");
    }
    for (size_t b = 0; b < charBytes; ++b) {
      if (small[shortWritten * charBytes + b] != 0) Finding("short buffer not terminated");
    }
  }
  return 0;
}
