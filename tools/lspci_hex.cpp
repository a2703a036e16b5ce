#include "tools/lspci_hex.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr size_t kShortestOffset = 2;  // "00" to "ff"
constexpr size_t kLongestOffset = 3;   // "100" to "ff0"

}  // namespace

bool StartsAsHexLine(const std::string& line, uint32_t* offset) {
  size_t digits = 0;
  uint32_t value = 0;
  while (digits < line.size() && HexValue(line[digits]) >= 0 && digits <= kLongestOffset) {
    value = value << 4 | static_cast<uint32_t>(HexValue(line[digits]));
    ++digits;
  }
  if (digits < kShortestOffset || digits > kLongestOffset) return false;
  if (digits >= line.size() || line[digits] != ':') return false;
  if (digits + 1 < line.size() && line[digits + 1] != ' ') return false;
  *offset = value;
  return true;
}

bool ReadHexLineBytes(const std::string& line, std::array<uint8_t, kHexBytesPerLine>* bytes,
                      std::string* expected) {
  size_t at = line.find(':') + 1;
  std::string text = line.substr(at);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  // " xx" sixteen times.
  constexpr size_t kPairWidth = 3;
  bool ok = text.size() == kHexBytesPerLine * kPairWidth;
  for (size_t i = 0; ok && i < kHexBytesPerLine; ++i) {
    int high = HexValue(text[i * kPairWidth + 1]);
    int low = HexValue(text[i * kPairWidth + 2]);
    ok = text[i * kPairWidth] == ' ' && high >= 0 && low >= 0;
    if (ok) (*bytes)[i] = static_cast<uint8_t>(high << 4 | low);
  }
  if (!ok) *expected = "16 bytes as pairs of hexadecimal digits after the offset";
  return ok;
}

bool IsWholeHexDump(size_t bytes) {
  return bytes == kHexHeaderBytes || bytes == kHexStandardBytes || bytes == kHexExtendedBytes;
}
