#include "tools/text/hex_text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kBitsPerDigit = 4;
constexpr uint64_t kDigitMask = 0xF;
constexpr size_t kMaxDigits = 16;  // of a 64-bit value

const char* Alphabet(HexCase letters) {
  return letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
}

bool IsOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

}  // namespace

std::string HexText(uint64_t value, int digits, HexPrefix prefix, HexCase letters) {
  const char* alphabet = Alphabet(letters);
  std::string text;  // built from the lowest digit up, then turned round
  do {
    text.push_back(alphabet[value & kDigitMask]);
    value >>= kBitsPerDigit;
  } while (value != 0);
  while (static_cast<int>(text.size()) < digits) text.push_back('0');
  if (prefix == HexPrefix::ZeroX) text += "x0";
  std::reverse(text.begin(), text.end());
  return text;
}

std::string HexBytesText(const uint8_t* bytes, size_t count, const char* separator,
                         HexCase letters) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += separator;
    text += HexText(bytes[i], 2, HexPrefix::None, letters);
  }
  return text;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadHexDigits(const std::string& text, size_t* at, size_t digits, uint64_t* value) {
  if (digits == 0 || digits > kMaxDigits || *at > text.size() || text.size() - *at < digits) {
    return false;
  }
  uint64_t result = 0;
  for (size_t i = 0; i < digits; ++i) {
    int digit = HexDigitValue(text[*at + i]);
    if (digit < 0) return false;
    result = result << kBitsPerDigit | static_cast<uint64_t>(digit);
  }
  *at += digits;
  *value = result;
  return true;
}

bool ParseHexNumber(const std::string& text, uint64_t* value) {
  constexpr size_t kPrefixLength = 2;
  if (text.size() <= kPrefixLength || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return false;
  }
  size_t at = kPrefixLength;
  return ReadHexDigits(text, &at, text.size() - kPrefixLength, value);
}

HexBytesFault ReadHexBytes(const std::string& text, const char* blanks,
                           std::vector<uint8_t>* bytes) {
  using Kind = HexBytesFault::Kind;
  int high = -1;  // the pending first digit of a byte
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsOneOf(text[i], blanks)) {
      if (high >= 0) return {Kind::BlankInsideByte, i};
      continue;
    }
    int digit = HexDigitValue(text[i]);
    if (digit < 0) return {Kind::NotHexDigit, i};
    if (high < 0) {
      high = digit;
    } else {
      bytes->push_back(static_cast<uint8_t>(high << kBitsPerDigit | digit));
      high = -1;
    }
  }
  if (high >= 0) return {Kind::OddDigits, text.size()};
  return {};
}
