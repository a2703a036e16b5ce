#include "tools/text/guid_text.h"

#include "tools/text/hex_text.h"

namespace {

constexpr size_t kGuidTextLength = 36;

bool IsDashPlace(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

bool ParseGuidText(const std::string& text, EFI_GUID* guid) {
  if (text.size() != kGuidTextLength) return false;
  uint8_t digits[32];  // the nibbles in text order
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsDashPlace(i)) {
      if (text[i] != '-') return false;
      continue;
    }
    int digit = HexDigitValue(text[i]);
    if (digit < 0) return false;
    digits[count++] = static_cast<uint8_t>(digit);
  }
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
  constexpr size_t kLeadingBytes = 2;  // of Data4, before the last dash
  return HexText(guid.Data1, 8, HexPrefix::None) + "-" + HexText(guid.Data2, 4, HexPrefix::None) +
         "-" + HexText(guid.Data3, 4, HexPrefix::None) + "-" +
         HexBytesText(guid.Data4, kLeadingBytes) + "-" +
         HexBytesText(guid.Data4 + kLeadingBytes, sizeof guid.Data4 - kLeadingBytes);
}
