// How the image loader and the physical windows explain a refusal: one line of
// text, with numbers in hexadecimal as the PE and memory layouts give them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// "0x" and the value's upper-case hexadecimal digits.
inline std::string HexText(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Stores the explanation and returns false, for `return Refuse(error, ...)`.
inline bool Refuse(std::string* error, const std::string& message) {
  *error = message;
  return false;
}
