// The schema of platform files: one table of keys for each section, which
// the reader, the writer and the format document's key tables all follow.
#pragma once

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

}  // namespace platform_file
