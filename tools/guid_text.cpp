/*
 * Converts GUIDs between EFI_GUID and the 36-character dashed text, reading either letter case and
 * writing upper case.
 */
#include "tools/guid_text.h"

#include <cstdio>

namespace {

constexpr size_t kGuidTextLength = 36;

bool IsDashPlace(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool ParseGuidText(const std::string& text, EFI_GUID* guid) {
  // The exact length bounds the loop: 36 characters less 4 dashes fill the 32 nibbles and no more.
  if (text.size() != kGuidTextLength) return false;
  uint8_t digits[32];  // the nibbles in text order
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsDashPlace(i)) {
      if (text[i] != '-') return false;
      continue;
    }
    int digit = HexDigit(text[i]);
    if (digit < 0) return false;
    digits[count++] = static_cast<uint8_t>(digit);
  }
  // Joins nibbles with the most significant first, so 1 and 2 give 0x12. The guid is written only
  // after the whole text has passed, so a refused text leaves it untouched.
  auto field = [&](size_t first, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 4 | digits[first + i];
    return value;
  };
  guid->Data1 = field(0, 8);
  guid->Data2 = static_cast<uint16_t>(field(8, 4));
  guid->Data3 = static_cast<uint16_t>(field(12, 4));
  for (size_t i = 0; i < 8; ++i) guid->Data4[i] = static_cast<uint8_t>(field(16 + 2 * i, 2));
  return true;
}

std::string GuidText(const EFI_GUID& guid) {
  // One byte more than the text, for the terminating null.
  char text[kGuidTextLength + 1];
  const uint8_t* d = guid.Data4;
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, d[0], d[1], d[2], d[3],
                d[4], d[5], d[6], d[7]);
  return text;
}
