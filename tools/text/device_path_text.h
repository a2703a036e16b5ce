// Device paths given as bytes, rendered with the driver's own converter: what
// `hpcpad devpath` prints and what the report shows beside a root
// controller's path bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What is wrong with the framing of bytes as one device path, or "" when
// every node lies inside the bytes, none is shorter than its header, and End
// Entire closes the path with nothing after it. The converter trusts every
// Length and needs the End Entire node, so this is checked before converting.
std::string DevicePathFramingError(const std::vector<uint8_t>& bytes);

// Renders a well-framed path as UTF-8 text on one line (control characters
// and lone surrogates become U+FFFD). Returns false with one line in *error
// when the framing is bad or the converter gives no text. The converter's
// text comes from the simulated firmware's pool and is released here.
bool DevicePathText(const std::vector<uint8_t>& bytes, std::string* text, std::string* error);
