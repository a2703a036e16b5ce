// The schema of platform files: one table of keys for each section, which
// the reader, the writer and the format document's key tables all follow.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/platform/platform.h"
#include "tools/platform/platform_file_fields.h"
#include "tools/platform/platform_file_json.h"

namespace platform_file {

// Reads the top-level value of a platform file into *platform, which must
// start as PlatformSpec{}. Throws PlatformFileError naming the key path of
// the first fault.
void ReadPlatform(const Json& root, PlatformSpec* platform);

// Reads the "bars" array of a function of kind at path, as a platform file's
// function and a device file's take it, and checks them as hardware would
// have them. Throws PlatformFileError.
void ReadFunctionBars(const Json& value, const std::string& path, PciKind kind,
                      std::vector<BarSpec>* bars);

// The platform as the object of a platform file: keys in table order, and
// only what differs from what an empty file gives.
OrderedJson WritePlatform(const PlatformSpec& platform);

// The key table of every section, the top level first, with each key's type
// as docs/platform-format.md gives it.
std::vector<KeyTable> PlatformKeyTables();

// The type the format document gives the value at keyPath, a key path as
// error lines name it ("hobs.controllerHandOff.present": "boolean",
// "protocols.controllerPadding.records[0].busCount": "integer 0..255"), or
// "" when no key of a platform file is there.
std::string KeyType(const std::string& keyPath);

// A number of a platform file by its key path, typed by the schema's row:
// the field it is, its type as the format document gives it, its unit, its
// range, and a way to read and set it in a platform.
struct FieldReference {
  std::string keyPath;
  std::string type;  // "integer 0..255", "switch", "boolean"
  std::string unit;  // "MiB", "KiB", "buses", "bits of alignment", or "" (a count, a switch)
  uint64_t max = 0;  // the range is 0..max
  size_t width = 0;  // bytes of the field; 0 for a boolean
  std::function<void*(void*)> locate;

  uint64_t Get(const PlatformSpec& platform) const;
  // Sets the field to value, at most max.
  void Set(PlatformSpec& platform, uint64_t value) const;
};

// The number at keyPath ("variables.PchSetup.portBusCount[4]",
// "protocols.controllerPadding.records[0].pmemSizeMb"); false when no number
// of a platform file is there (an index past its array, a key of no number,
// an element of a list, which a file must give first).
bool NumberField(const std::string& keyPath, FieldReference* out);

}  // namespace platform_file
