// The JSON side of platform files (and of device files, which share it):
// the bounded parse of the text, key paths, the one error a reader raises,
// the readers of each value form (integers in decimal or hexadecimal,
// switches, hex bytes, GUIDs); the writer gives them back with tools/hex_text.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/uefi_base.h"

namespace platform_file {

using Json = nlohmann::json;
// Written files keep their keys in the documented order.
using OrderedJson = nlohmann::ordered_json;

// What is wrong and the key path that leads to it ("" for the whole file).
// Readers throw it; the loader turns it into the one error line.
struct PlatformFileError {
  std::string path;
  std::string message;
};

[[noreturn]] void Fail(const std::string& path, const std::string& message);

// Parses text as JSON, refusing with a PlatformFileError what the JSON
// library would take: text that is not a text file (TextFault: a NUL byte,
// after which the library reads nothing, or a byte-order mark), an object
// or array nested more than maxDepth deep (refused as it opens, before the
// library allocates for it, so that 16 MiB of "[" costs no more than its
// text), and a key given twice in any object (the library keeps the last).
// Faults of the JSON syntax are thrown as the library's parse_error.
Json ParseJsonText(const std::string& text, size_t maxDepth);

// "parent.key", or "key" at the top.
std::string Child(const std::string& path, const std::string& key);
// "path[index]".
std::string Index(const std::string& path, size_t index);

// A short description of a value for "got ...": never a container's content,
// whose nesting could be arbitrarily deep, and a string shortened and quoted
// with its escapes, so that the error stays one line.
std::string Describe(const Json& value);

// A key as a key path shows it: as written when it is short and printable,
// else quoted with JSON escapes (a key may hold a line break) and shortened
// like a shown value.
std::string ShownKey(const std::string& key);

// An integer 0..max, given as a JSON number or as "0x" and 1 to 16
// hexadecimal digits. expected replaces "expected an integer 0..max" in the
// error.
uint64_t ReadUnsigned(const Json& value, const std::string& path, uint64_t max,
                      const char* expected = nullptr);
// A byte count, the one notation of sizes in platform and device files: an
// integer as ReadUnsigned takes it, or a count of 1 to 12 decimal digits
// with a unit, B, KiB, MiB, GiB or TiB, after at most one blank ("256 MiB").
uint64_t ReadByteSize(const Json& value, const std::string& path);
bool ReadBool(const Json& value, const std::string& path);
// A switch byte: true (1), false (0), or the byte itself.
uint8_t ReadSwitch(const Json& value, const std::string& path);
std::string ReadString(const Json& value, const std::string& path);
const Json& ExpectArray(const Json& value, const std::string& path);
// Bytes as pairs of hexadecimal digits; blanks may separate the pairs.
std::vector<uint8_t> ReadHexBytes(const Json& value, const std::string& path);
// The registry form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX.
EFI_GUID ReadGuid(const Json& value, const std::string& path);

}  // namespace platform_file
