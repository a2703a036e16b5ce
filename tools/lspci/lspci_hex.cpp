/*
 * Recognises and reads single lines of a hex dump: StartsAsHexLine checks the offset and colon,
 * ReadHexLineBytes then relies on that colon to find the 16 bytes, and IsWholeHexDump judges the
 * total.
 */
#include "tools/lspci/lspci_hex.h"

#include "tools/text/hex_text.h"

namespace {

constexpr size_t kShortestOffset = 2;  // "00" to "ff"
constexpr size_t kLongestOffset = 3;   // "100" to "ff0"

}  // namespace

bool StartsAsHexLine(const std::string& line, uint32_t* offset) {
  size_t digits = 0;
  uint32_t value = 0;
  // Stops after a fourth digit, which is enough for the length check to refuse the line.
  while (digits < line.size() && HexDigitValue(line[digits]) >= 0 && digits <= kLongestOffset) {
    value = value << 4 | static_cast<uint32_t>(HexDigitValue(line[digits]));
    ++digits;
  }
  if (digits < kShortestOffset || digits > kLongestOffset) return false;
  if (digits >= line.size() || line[digits] != ':') return false;
  // Keeps out a function header such as "00:1c.0", whose colon is followed by a digit.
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
  // 16 * 3 = 48 characters once trailing blanks are gone, so the indexes below stay inside text.
  bool ok = text.size() == kHexBytesPerLine * kPairWidth;
  for (size_t i = 0; ok && i < kHexBytesPerLine; ++i) {
    size_t digits = i * kPairWidth + 1;  // after the pair's blank
    uint64_t byte = 0;
    ok = text[digits - 1] == ' ' && ReadHexDigits(text, &digits, 2, &byte);
    // Pairs before a bad one are already stored when the read fails.
    if (ok) (*bytes)[i] = static_cast<uint8_t>(byte);
  }
  if (!ok) *expected = "16 bytes as pairs of hexadecimal digits after the offset";
  return ok;
}

bool IsWholeHexDump(size_t bytes) {
  return bytes == kHexHeaderBytes || bytes == kHexStandardBytes || bytes == kHexExtendedBytes;
}
