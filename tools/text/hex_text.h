// Hexadecimal text, both ways, for every tool: the one formatter of numbers
// and byte runs, and the one reader of digits, numbers and byte runs. Each
// caller picks its form (width, "0x", letter case, separator) by parameter,
// so that reports, platform files, lspci's own texts and error lines keep the
// forms they document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class HexPrefix { None, ZeroX };  // "0x" before the digits or not
enum class HexCase { Upper, Lower };   // the digits A-F or a-f

// The value's digits, zero-filled on the left to at least `digits` of them
// (a value always has at least one: 0 and 1 ask for the same), after "0x"
// unless prefix is None. Never cuts a value that needs more digits.
std::string HexText(uint64_t value, int digits = 1, HexPrefix prefix = HexPrefix::ZeroX,
                    HexCase letters = HexCase::Upper);

// Each byte as two digits, separator between two bytes (not before the first
// or after the last); "" for no bytes.
std::string HexBytesText(const uint8_t* bytes, size_t count, const char* separator = "",
                         HexCase letters = HexCase::Upper);

// 0 to 15 for a hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char c);

// Reads exactly `digits` (1 to 16) hexadecimal digits at text[*at] and moves
// *at past them. Returns false, leaving *at and *value as they were, when
// fewer characters are left, one of them is no digit, or digits is out of
// range.
bool ReadHexDigits(const std::string& text, size_t* at, size_t digits, uint64_t* value);

// A whole text that is "0x" (or "0X") and 1 to 16 digits. Returns false,
// leaving value alone, on anything else: no prefix, no digits, a sign, a
// blank, or more digits than 64 bits hold.
bool ParseHexNumber(const std::string& text, uint64_t* value);

// What stopped ReadHexBytes, and at which character (counted from 0); the
// bytes read before it stay in the output, so their count is the byte
// offset of the fault.
struct HexBytesFault {
  enum class Kind {
    None,
    NotHexDigit,      // text[character] is neither a digit nor a blank
    BlankInsideByte,  // text[character] is a blank after a byte's first digit
    OddDigits,        // the text ends after a byte's first digit
  };
  Kind kind = Kind::None;
  size_t character = 0;  // for NotHexDigit and BlankInsideByte
};

// Reads bytes as pairs of hexadecimal digits of either case and appends them
// to bytes. Any character of `blanks` may stand between two pairs, before
// the first or after the last, but never inside a pair. Kind::None when the
// whole text was read.
HexBytesFault ReadHexBytes(const std::string& text, const char* blanks,
                           std::vector<uint8_t>* bytes);
