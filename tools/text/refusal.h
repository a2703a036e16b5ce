// How the image loader and the physical windows explain a refusal: one line of
// text (numbers in it in hexadecimal, by HexText, as the PE and memory
// layouts give them).
#pragma once

#include <string>

// Stores the explanation and returns false, for `return Refuse(error, ...)`.
inline bool Refuse(std::string* error, const std::string& message) {
  *error = message;
  return false;
}
