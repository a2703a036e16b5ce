#include "sim/text/escaped_text.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr uint32_t kFirstC1 = 0x80;
constexpr uint32_t kLastC1 = 0x9F;

// Characters that do not show but move or reorder what follows: marks,
// embeddings, overrides and isolates of the bidirectional algorithm, the
// line and paragraph separators, zero-width characters and the byte-order mark.
struct CodeRange {
  uint32_t first;
  uint32_t last;
};
constexpr CodeRange kInvisibleRanges[] = {
    {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x2069}, {0xFEFF, 0xFEFF},
};

struct Utf8Character {
  uint32_t code = 0;
  size_t length = 0;  // 0: the byte at the position is not valid UTF-8
};

// The character starting at text[at], or length 0 for a stray byte, an
// overlong form, a surrogate or a code point past U+10FFFF.
Utf8Character DecodeAt(const std::string& text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return {};
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  constexpr uint32_t kSmallestOf[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallestOf[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
    return {};
  }
  return {code, length};
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string Escape(uint32_t code) {
  switch (code) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
  }
  return "\\u" + Hex(code, 4);
}

std::string StrayByte(unsigned char byte) { return "\\x" + Hex(byte, 2); }

std::string EscapeText(const std::string& text, bool quoting) {
  std::string shown;
  for (size_t at = 0; at < text.size();) {
    Utf8Character c = DecodeAt(text, at);
    if (c.length == 0) {
      shown += StrayByte(static_cast<unsigned char>(text[at]));
      ++at;
      continue;
    }
    if (IsInvisibleCharacter(c.code)) {
      shown += Escape(c.code);
    } else if (quoting && (c.code == '"' || c.code == '\\')) {
      shown += '\\';
      shown += static_cast<char>(c.code);
    } else {
      shown.append(text, at, c.length);
    }
    at += c.length;
  }
  return shown;
}

}  // namespace

bool IsInvisibleCharacter(uint32_t code) {
  if (code < kFirstPrintable || code == kDelete) return true;
  if (code >= kFirstC1 && code <= kLastC1) return true;
  for (const CodeRange& range : kInvisibleRanges) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

std::string EscapeControls(const std::string& text) { return EscapeText(text, false); }

std::string QuotedText(const std::string& text) { return "\"" + EscapeText(text, true) + "\""; }
